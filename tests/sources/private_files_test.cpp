// Who may read the user's files: the registry, the key, the cache and every temporary file of a
// download are the user's alone whatever the umask, start-up closes what was left open, and a
// download writes nothing into the registry's folder. "Others" are a real second user (setpriv).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "local_server.h"
#include "other_user.h"
#include "sources/cache.h"
#include "sources/registry.h"
#include "user_folders.h"

using namespace orbe;

namespace {

namespace fs = std::filesystem;
using testing_support::can_be_other_user;
using testing_support::LocalServer;
using testing_support::mode_of;
using testing_support::other_user_reads;
using testing_support::read_file;
using testing_support::run_as_other_user;
using testing_support::ScopedUmask;
using testing_support::UserFolders;
using testing_support::wait_until;
using testing_support::write_file;

const std::string kXtreamList = "#EXTM3U\n#EXTINF:-1,Canal\nhttp://srv.tv/live/assinante/senha-7319/1.ts\n";

// Only our own protection stands between the files and other users: the test's folders are open.
void open_up(const UserFolders& folders) {
  fs::create_directories(folders.roaming);
  fs::permissions(folders.root.path(), fs::perms(0755));
  fs::permissions(folders.roaming, fs::perms(0755));
}

// Every folder and file under the data folder, with its mode.
std::vector<std::pair<fs::path, unsigned>> tree_modes(const fs::path& folder) {
  std::vector<std::pair<fs::path, unsigned>> all{{folder, mode_of(folder)}};
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    all.emplace_back(entry.path(), mode_of(entry.path()));
  return all;
}

void expect_private_tree(const fs::path& folder) {
  for (const auto& [path, mode] : tree_modes(folder)) EXPECT_EQ(mode, fs::is_directory(path) ? 0700u : 0600u) << path;
}

TEST(PrivateFiles, EverythingOfOursIsTheUsersAloneWhateverTheUmask) {
  if (!can_be_other_user()) GTEST_SKIP() << "needs root to act as a second user";
  for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
    SCOPED_TRACE(mask);
    ScopedUmask umask_for_this_case(mask);
    UserFolders folders;
    open_up(folders);
    LocalServer server("assinante", "senha-7319");
    ASSERT_TRUE(server.started());
    std::string big = kXtreamList;
    while (big.size() < 200000) big += kXtreamList.substr(8);
    server.put_file("export.m3u", big);

    // Some file the other user can read, so that a refusal below is about our modes alone.
    write_file(folders.root / "aberto.txt", "x");
    fs::permissions(folders.root / "aberto.txt", fs::perms(0644));
    ASSERT_TRUE(other_user_reads(folders.root / "aberto.txt"));

    ASSERT_FALSE(save_registry({{"Xtream", (folders.cache() / "xtream_1.m3u").string(),
                                 std::string("http://srv.tv/get.php?username=assinante&password=senha-7319")}}));
    const fs::path destination = cache_folder() / "xtream_1.m3u";
    FetchResult result = Failed{"não terminou"};
    std::thread job([&] { result = fetch_playlist(server.url("/gate/x1/files/export.m3u"), destination); });
    // Half of the list is in the temporary file: already the user's alone.
    fs::path partial;
    EXPECT_TRUE(wait_until([&] {
      for (const auto& entry : fs::directory_iterator(folders.cache())) {
        std::error_code ec;
        const bool probe = entry.path().filename().string().starts_with(".probe-");
        if (entry.path() != destination && !probe && fs::file_size(entry.path(), ec) > 0 && !ec) partial = entry.path();
      }
      return !partial.empty();
    }));
    if (!partial.empty()) {
      EXPECT_EQ(mode_of(partial), 0600u);
      EXPECT_FALSE(other_user_reads(partial));
    }
    EXPECT_TRUE(server.release("x1"));
    job.join();
    ASSERT_TRUE(std::holds_alternative<Fetched>(result));

    expect_private_tree(folders.app_folder());
    for (const fs::path& file : {folders.registry(), folders.app_folder() / "secret.key", destination})
      EXPECT_FALSE(other_user_reads(file)) << file;
    // And with the folders' modes put aside, the files alone still keep the other user out.
    fs::permissions(folders.app_folder(), fs::perms(0755));
    fs::permissions(folders.cache(), fs::perms(0755));
    for (const fs::path& file : {folders.registry(), folders.app_folder() / "secret.key", destination})
      EXPECT_FALSE(other_user_reads(file)) << file;
  }
}

TEST(PrivateFiles, StartUpClosesWhatWasLeftOpen) {
  if (!can_be_other_user()) GTEST_SKIP() << "needs root to act as a second user";
  ScopedUmask open_umask(022);
  UserFolders folders;
  open_up(folders);
  // As an older version left it: 0755 folders, 0644 files.
  fs::create_directories(folders.cache());
  ASSERT_FALSE(save_registry({{"Remota", (folders.cache() / "xtream_1.m3u").string(), std::string("http://a.tv/x")}}));
  write_file(folders.cache() / "xtream_1.m3u", kXtreamList);
  for (const auto& [path, mode] : tree_modes(folders.app_folder()))
    fs::permissions(path, fs::is_directory(path) ? fs::perms(0755) : fs::perms(0644));
  ASSERT_TRUE(other_user_reads(folders.cache() / "xtream_1.m3u"));
  ASSERT_TRUE(other_user_reads(folders.app_folder() / "secret.key"));

  const RegistryOpening opening = open_registry(true);
  EXPECT_EQ(opening.entries.size(), 1u);
  EXPECT_EQ(opening.entries[0].url, "http://a.tv/x");
  EXPECT_EQ(opening.notice,
            "A chave secret.key podia ser lida por outros usuários: agora só você pode lê-la (0600). "
            "4 arquivo(s) ou pasta(s) de orbe-app podiam ser lidos por outros usuários e agora são só seus.");
  expect_private_tree(folders.app_folder());
  EXPECT_FALSE(other_user_reads(folders.cache() / "xtream_1.m3u"));
  EXPECT_FALSE(other_user_reads(folders.app_folder() / "secret.key"));

  // Once closed, a start-up has nothing to say.
  EXPECT_EQ(open_registry(true).notice, "");
}

// The other user's own folders, for a download run as that user.
struct OtherUsersFolders {
  UserFolders folders;
  fs::path roaming = folders.root / "outro";
  fs::path app = roaming / "orbe-app";
  fs::path cache = app / "cache";
  OtherUsersFolders() {
    open_up(folders);
    fs::create_directories(cache);
    for (const fs::path& p : {roaming, app, cache}) {
      EXPECT_EQ(::chown(p.c_str(), testing_support::kOtherUser, testing_support::kOtherUser), 0);
      fs::permissions(p, fs::perms(0700));
    }
  }
  std::optional<std::string> fetch(const std::string& address, const fs::path& destination) const {
    return run_as_other_user({"env", "XDG_CONFIG_HOME=" + roaming.string(),
                              testing_support::copy_for_other_user(ORBE_FETCH_HELPER, folders.root.path()), address,
                              destination.string()});
  }
  std::vector<std::string> listing(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(PrivateFiles, ADownloadWritesNothingIntoTheRegistrysFolder) {
  if (!can_be_other_user()) GTEST_SKIP() << "needs root to act as a second user";
  OtherUsersFolders other;
  LocalServer server;
  ASSERT_TRUE(server.started());
  server.put_file("lista.m3u", kXtreamList);

  // The registry's folder is read-only, the cache writable: the download works.
  fs::permissions(other.app, fs::perms(0500));
  const fs::path destination = other.cache / "web_1.m3u";
  EXPECT_EQ(other.fetch(server.url("/files/lista.m3u"), destination), "<ok>");
  EXPECT_EQ(read_file(destination), kXtreamList);
  EXPECT_EQ(other.listing(other.app), std::vector<std::string>{"cache"});
  EXPECT_EQ(other.listing(other.cache), std::vector<std::string>{"web_1.m3u"});

  // A cache that cannot be written is reported as such, before anything is asked of the server.
  fs::permissions(other.cache, fs::perms(0500));
  const auto requests = server.requests().size();
  const auto message = other.fetch(server.url("/files/lista.m3u"), other.cache / "web_2.m3u");
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->starts_with("Não foi possível gravar na pasta '" + other.cache.string() + "': ")) << *message;
  EXPECT_EQ(server.requests().size(), requests);
}

// A key its owner cannot read (mode 0000) is unusable too: set aside as it is, and a new one made.
// Run as the other user, for whom the mode really keeps the key shut.
TEST(PrivateFiles, AKeyItsOwnerCannotReadIsSetAsideToo) {
  if (!can_be_other_user()) GTEST_SKIP() << "needs root to act as a second user";
  OtherUsersFolders other;
  const fs::path key = other.app / "secret.key";
  write_file(key, std::string(32, 'k'));
  ASSERT_EQ(::chown(key.c_str(), testing_support::kOtherUser, testing_support::kOtherUser), 0);
  fs::permissions(key, fs::perms::none);
  ASSERT_FALSE(run_as_other_user({"cat", key.string()}));

  // One start-up of the other user's Orbe (the registry editor with nothing to do).
  const fs::path go = other.folders.root / "ja";
  write_file(go, "");
  EXPECT_TRUE(run_as_other_user({"env", "XDG_CONFIG_HOME=" + other.roaming.string(),
                                 testing_support::copy_for_other_user(ORBE_REGISTRY_EDITOR, other.folders.root.path()),
                                 go.string()}));
  const fs::path aside = other.app / "secret.key.danificada-1";
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_EQ(mode_of(aside), 0u);
  EXPECT_EQ(read_file(aside), std::string(32, 'k'));
  EXPECT_EQ(fs::file_size(key), 32u);
  EXPECT_EQ(mode_of(key), 0600u);
}

}  // namespace
