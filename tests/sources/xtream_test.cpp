// Xtream Codes sources: the export address, the checks of the add-playlist window's fields, and
// a connection to the tests' own get.php with real curl.
#include "sources/xtream.h"
#include "text/unicode_text.h"

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "registry_entries.h"
#include "sources/cache.h"
#include "sources/jobs.h"
#include "sources/text.h"
#include "user_folders.h"

#ifndef _WIN32
#include "local_server.h"
#endif

using namespace orbe;

namespace {

using testing_support::describe;
using testing_support::UserFolders;

TEST(XtreamAddress, FillsTheExportTemplate) {
  const struct {
    const char* host;
    const char* user;
    const char* password;
    const char* address;
  } cases[] = {
      // Plain letters and digits: exactly the classic address, so existing cache files keep their names.
      {"http://srv.tv:8080", "ana", "Senha123",
       "http://srv.tv:8080/get.php?username=ana&password=Senha123&type=m3u_plus&output=m3u8"},
      {"  http://srv.tv:8080/ ", " ana\t", " Senha123 ",
       "http://srv.tv:8080/get.php?username=ana&password=Senha123&type=m3u_plus&output=m3u8"},
      {"http://srv.tv:8080///", "ana", "1",
       "http://srv.tv:8080/get.php?username=ana&password=1&type=m3u_plus&output=m3u8"},
      // Everything else is percent-encoded, UTF-8 byte by byte; the host never is.
      {"https://srv.tv/caminho", "jo\xC3\xA3o silva", "p&ss#w%rd+ 1",
       "https://srv.tv/caminho/"
       "get.php?username=jo%C3%A3o%20silva&password=p%26ss%23w%25rd%2B%201&type=m3u_plus&output=m3u8"},
      {"http://srv.tv", "a-b.c_d~e", "x/y?z=\"'",
       "http://srv.tv/get.php?username=a-b.c_d~e&password=x%2Fy%3Fz%3D%22%27&type=m3u_plus&output=m3u8"},
  };
  for (const auto& c : cases) EXPECT_EQ(xtream_export_address(c.host, c.user, c.password), c.address) << c.password;
}

TEST(XtreamFields, RejectedFieldsStartNoJob) {
  const struct {
    bool full_mode;
    const char* full_url;
    const char* host;
    const char* user;
    const char* password;
    const char* error;
  } cases[] = {
      {false, "", "srv.tv:8080", "", "", "O Host deve começar com http:// ou https://"},
      {false, "", "HTTP://srv.tv:8080", "ana", "1", "O Host deve começar com http:// ou https://"},
      {false, "", "", "ana", "1", "O Host deve começar com http:// ou https://"},
      {false, "", " http://srv.tv ", "  ", "1", "Usuário e senha são obrigatórios."},
      {false, "", "http://srv.tv", "ana", "\xC2\xA0\t", "Usuário e senha são obrigatórios."},
      {true, "", "http://srv.tv", "ana", "1", "A URL deve começar com http:// ou https://"},
      {true, "   ", "", "", "", "A URL deve começar com http:// ou https://"},
      {true, "ftp://srv.tv/get.php", "", "", "", "A URL deve começar com http:// ou https://"},
      {true, "Https://srv.tv/get.php", "", "", "", "A URL deve começar com http:// ou https://"},
  };
  for (const auto& c : cases) {
    // A new state for each row, so an error from the previous one cannot make this one pass.
    PlayerApp app;
    app.xtream_full_url_mode = c.full_mode;
    app.xtream_full_url = c.full_url;
    app.xtream_host = c.host;
    app.xtream_user = c.user;
    app.xtream_password = c.password;
    connect_xtream(app);
    EXPECT_EQ(app.add_error, c.error) << c.host << c.full_url;
    // With no job to finish, a busy flag left on would never be cleared by a result.
    EXPECT_FALSE(app.playlist_busy);
    EXPECT_FALSE(app.job_receiver);
    EXPECT_EQ(app.xtream_host, c.host);  // typed values stay
  }
}

#ifndef _WIN32

using testing_support::LocalServer;
using testing_support::wait_until;

// Runs complete connections against a local server that knows one user and password. Both contain
// characters that must be encoded, so any slip in the encoding shows up as a failed login.
class XtreamServer : public ::testing::Test {
 protected:
  static constexpr const char* kUser = "usu\xC3\xA1rio 1";
  // '&', '#', '%' and '+' each have a meaning of their own in an address.
  static constexpr const char* kPassword = "p&ss#w%rd+ 1";
  UserFolders folders;
  LocalServer server{kUser, kPassword};
  PlayerApp app;

  void SetUp() override { ASSERT_TRUE(server.started()); }
  // Returns false at once if the fields were rejected and no job began. Otherwise it polls, as the
  // window would between frames, until poll_playlist_job has taken the result and dropped the
  // receiver. True means only that the job ended; add_error tells whether it succeeded.
  bool connect() {
    connect_xtream(app);
    if (!app.job_receiver) return false;
    return wait_until([&] {
      poll_playlist_job(app);
      return !app.job_receiver;
    });
  }
};

// Covers the whole path from typed fields to registered entry: the host ends in a slash and the
// password has spaces around it, and neither may reach the address.
TEST_F(XtreamServer, ConnectsWithCredentialsThatNeedEncoding) {
  app.xtream_host = server.url("/xtream/");
  app.xtream_user = kUser;
  app.xtream_password = std::string(" ") + kPassword + " ";
  app.show_add_window = true;
  ASSERT_TRUE(connect());
  EXPECT_FALSE(app.add_error);
  EXPECT_FALSE(app.show_add_window);

  // Written out by hand instead of calling xtream_export_address, so a mistake there cannot hide
  // in the expectation.
  const std::string address = server.url(
      "/xtream/get.php?username=usu%C3%A1rio%201&password=p%26ss%23w%25rd%2B%201"
      "&type=m3u_plus&output=m3u8");
  // The file name is derived from the address. The same server and credentials therefore give the
  // same path, and that is what makes the second connection below update the entry instead of
  // adding one.
  const auto path = folders.cache() / cache_file_name("xtream_", address);
  // No name was typed, so the entry gets the default "Xtream VIP".
  EXPECT_EQ(describe(app.playlists), "[Xtream VIP] [" + platform::path_to_text(path) + "] [" + address + "]\n");
  EXPECT_NE(testing_support::read_file(path).find("#EXTINF:-1 tvg-id=\"um\""), std::string::npos);

  // The same server, user and password again: the entry is updated, under the new name.
  app.add_name = "  Meu Servidor ";
  ASSERT_TRUE(connect());
  EXPECT_EQ(describe(app.playlists), "[Meu Servidor] [" + platform::path_to_text(path) + "] [" + address + "]\n");
}

// After a failure the window stays open so the fields can be corrected, and no entry is
// registered.
TEST_F(XtreamServer, AWrongPasswordIsReportedWithTheXtreamPrefix) {
  app.xtream_host = server.url("/xtream");
  app.xtream_user = kUser;
  app.xtream_password = "errada";
  app.show_add_window = true;
  ASSERT_TRUE(connect());
  EXPECT_EQ(app.add_error, std::string("Falha ao conectar no Xtream: ") + kProbeFailedMessage);
  EXPECT_TRUE(app.show_add_window);
  EXPECT_TRUE(app.playlists.empty());
}

// Here the user supplies the encoding, with '+' for spaces, and the address is only trimmed. The
// stored url must equal the typed text, not a re-encoded form of it.
TEST_F(XtreamServer, AFullAddressIsUsedAsTyped) {
  app.xtream_full_url_mode = true;
  app.add_name = "Completa";
  app.xtream_full_url =
      " " +
      server.url("/xtream/get.php?username=usu%C3%A1rio+1&password=p%26ss%23w%25rd%2B+1&type=m3u_plus&output=m3u8") +
      " ";
  ASSERT_TRUE(connect());
  EXPECT_FALSE(app.add_error);
  ASSERT_EQ(app.playlists.size(), 1u);
  EXPECT_EQ(app.playlists[0].name, "Completa");
  EXPECT_EQ(app.playlists[0].url, std::string(unicode::trim(app.xtream_full_url)));

  // Nothing in it is encoded for the user: an unencoded password breaks the query.
  app.xtream_full_url =
      server.url("/xtream/get.php?username=usu%C3%A1rio+1&password=p&ss#w%rd+ 1&type=m3u_plus&output=m3u8");
  // The raw '&' ends the password at "p" and the '#' starts a fragment, which is not sent to the
  // server, so the login fails.
  ASSERT_TRUE(connect());
  EXPECT_EQ(app.add_error, std::string("Falha ao conectar no Xtream: ") + kProbeFailedMessage);
  // The failed attempt leaves the entry from the first connection in place.
  EXPECT_EQ(app.playlists.size(), 1u);
}

#endif  // _WIN32

}  // namespace
