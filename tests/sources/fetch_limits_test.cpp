// fetch_playlist under faults, with the real curl against the tests' own HTTP server on
// 127.0.0.1: bodies without end or beyond the size limit, servers that stop sending, answers that
// are no list, a full disk, and a download cancelled half-way. The limits are shortened here.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>

#include <unistd.h>

#include "local_server.h"
#include "sources/cache.h"
#include "user_folders.h"

using namespace orbe;

namespace {

using testing_support::LocalServer;
using testing_support::read_file;
using testing_support::UserFolders;
using testing_support::wait_until;
using testing_support::write_file;

const std::string kGoodList =
    "#EXTM3U\n#EXTINF:-1 group-title=\"Geral\",Canal Bom\nhttp://127.0.0.1/bom.ts\n"
    "#EXTINF:-1 group-title=\"Geral\",Canal Outro\nhttp://127.0.0.1/outro.ts\n";

std::string message_of(const FetchResult& result) {
  if (const auto* failed = std::get_if<Failed>(&result)) return failed->message;
  return "<ok>";
}

// The curl processes that are children of this test program.
std::size_t our_curls() {
  std::size_t count = 0;
  for (const auto& child : testing_support::children_named("curl")) count += child.state != 'Z';
  return count;
}

class FetchUnderFaults : public ::testing::Test {
 protected:
  UserFolders folders;
  LocalServer server;
  std::filesystem::path destination;
  FetchLimits limits;

  void SetUp() override {
    ASSERT_TRUE(server.started());
    destination = cache_folder() / "web_teste.m3u";
    limits.max_bytes = std::uint64_t{1} << 20;
    limits.stall_limit = std::chrono::milliseconds(1000);
    limits.watch_interval = std::chrono::milliseconds(10);
  }
  std::string fetch(const std::string& route, FetchProgress* progress = nullptr) {
    return message_of(fetch_playlist(server.url(route), destination, progress, limits));
  }
  std::vector<std::string> cache_listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folders.cache())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The last good copy is there, whole and alone: no temporary file left beside it, no curl left.
  void expect_old_copy_alone(const std::string& context) {
    EXPECT_EQ(read_file(destination), kGoodList) << context;
    EXPECT_EQ(cache_listing(), std::vector<std::string>{"web_teste.m3u"}) << context;
    EXPECT_EQ(our_curls(), 0u) << context;
  }
};

TEST_F(FetchUnderFaults, ABodyBeyondTheSizeLimitIsCutOffAndTheOldCopyStays) {
  const char* routes[] = {
      "/endless",  // no length announced: only the growing file tells
      "/big/3",    // a length announced beyond the limit: curl refuses it itself
  };
  for (const char* route : routes) {
    write_file(destination, kGoodList);
    EXPECT_EQ(fetch(route), too_big_message(limits)) << route;
    expect_old_copy_alone(route);
  }
  EXPECT_EQ(too_big_message(limits), "A lista passou do limite de 1,0 MB e o download foi interrompido.");
  // Within the limit a large body still arrives whole.
  EXPECT_EQ(fetch("/big/0.5"), "<ok>");
  EXPECT_EQ(std::filesystem::file_size(destination), 512u * 1024u);
}

TEST_F(FetchUnderFaults, AServerThatStopsSendingFailsTheDownload) {
  std::string big = "#EXTM3U\n";
  for (int i = 0; i < 4000; ++i)
    big += "#EXTINF:-1,Canal " + std::to_string(i) + "\nhttp://x/" + std::to_string(i) + ".ts\n";
  server.put_file("grande.m3u", big);
  const struct {
    const char* route;
    std::string message;
  } cases[] = {
      {"/gate/nunca/files/grande.m3u", stalled_message(limits)},  // half the body, then nothing
      {"/stall", kProbeFailedMessage},                            // not even the probe's answer
  };
  for (const auto& c : cases) {
    write_file(destination, kGoodList);
    EXPECT_EQ(fetch(c.route), c.message) << c.route;
    expect_old_copy_alone(c.route);
  }
  EXPECT_EQ(stalled_message(limits), "O servidor não enviou dados por 1 s e o download foi interrompido.");
  // A body that keeps coming, however slowly, is not stalled.
  server.put_file("lista.m3u", kGoodList);
  std::filesystem::remove(destination);
  EXPECT_EQ(fetch("/slow/files/lista.m3u"), "<ok>");
  EXPECT_EQ(read_file(destination), kGoodList);
}

TEST_F(FetchUnderFaults, AnAnswerThatIsNoListNeverReplacesAListWithEntries) {
  server.put_file("aviso.txt", "Conta suspensa. Entre em contato com o suporte.\n");
  server.put_file("so-cabecalho.m3u", "#EXTM3U\n");
  const struct {
    const char* route;
    std::string what;
  } cases[] = {
      {"/empty", "uma resposta vazia"},
      {"/html", "uma página HTML (116 B)"},
      {"/files/aviso.txt", "48 B sem nenhuma entrada de playlist"},
      {"/files/so-cabecalho.m3u", "8 B sem nenhuma entrada de playlist"},
  };
  for (const auto& c : cases) {
    write_file(destination, kGoodList);
    EXPECT_EQ(fetch(c.route), "O servidor não enviou uma playlist, e sim " + c.what + ".") << c.route;
    expect_old_copy_alone(c.route);
  }
  // What replaces a list: another list, or an HLS playlist (entries of its own).
  server.put_file("video.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg1.ts\n");
  write_file(destination, kGoodList);
  EXPECT_EQ(fetch("/files/video.m3u8"), "<ok>");
  // With no earlier list (or one without entries) there is nothing to lose: the answer is kept.
  std::filesystem::remove(destination);
  EXPECT_EQ(fetch("/html"), "<ok>");
  write_file(destination, "antiga");
  EXPECT_EQ(fetch("/empty"), "<ok>");
  EXPECT_EQ(read_file(destination), "");
}

TEST_F(FetchUnderFaults, ProgressIsReportedAndCancelEndsCurlAndItsFile) {
  write_file(destination, kGoodList);
  limits.max_bytes = kMaxPlaylistFileBytes;
  limits.stall_limit = kStallLimit;
  FetchProgress progress;
  std::string result;
  std::thread job([&] { result = fetch("/endless?pause=0.05", &progress); });
  // Bytes arrive and a rate is measured; the temporary file grows beside the old copy.
  EXPECT_TRUE(
      wait_until([&] { return progress.downloading && progress.received > 0 && progress.bytes_per_second > 0; }));
  EXPECT_EQ(cache_listing().size(), 2u);
  EXPECT_EQ(read_file(destination), kGoodList);
  progress.cancel_requested = true;
  job.join();
  EXPECT_EQ(result, kCancelledMessage);
  expect_old_copy_alone("cancelled");
}

TEST_F(FetchUnderFaults, ADiskWithoutRoomFailsTheDownload) {
  server.put_file("lista.m3u", kGoodList + "#EXTINF:-1,Nova\nhttp://x/nova.ts\n");
  write_file(destination, kGoodList);
  limits.min_free_bytes = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(fetch("/files/lista.m3u"), kDiskFullMessage);
  expect_old_copy_alone("disk full");
}

}  // namespace
