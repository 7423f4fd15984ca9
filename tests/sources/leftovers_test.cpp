// Start-up removes the temporary files that runs killed in the middle of their work left behind,
// and nothing else: not the user's files, not the files of an Orbe that is still running. The
// runs are real processes (leftover_maker.cpp) that hold their lock as Orbe does.
#include "sources/leftovers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "platform/process.h"
#include "platform/run_lock.h"
#include "sources/cache.h"
#include "sources/registry.h"
#include "user_folders.h"

using namespace orbe;

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::UserFolders;
using testing_support::write_file;

std::set<std::string> names_in(const std::vector<fs::path>& folders) {
  std::set<std::string> names;
  for (const auto& folder : folders)
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

template <typename Done>
bool eventually(Done done) {
  for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

struct MakerRun {
  platform::ChildProcess process;
  std::string id;
};

TEST(Leftovers, NamesOfOurTemporaryFilesGiveTheirRun) {
  const std::pair<const char*, const char*> cases[] = {
      {"playlists.txt.tmp-9f3a0c-12", "9f3a0c"},
      {".probe-ab12-0.txt", "ab12"},
      {".web_ef09e0f4895a251d.m3u.part-77-3", "77"},
      {".xtream_1.m3u.part-c0ffee-0", "c0ffee"},
      {".run-c0ffee.lock", "c0ffee"},
      {"playlists.txt", ""},
      {"playlists.txt.tmp-notas", ""},
      {"playlists.txt.tmp-9f3a0c-", ""},
      {"web_1.m3u.part-77-3", ""},  // not hidden: not one of ours
      {".probe-ab12-0.log", ""},
      {".run-.lock", ""},
      {"secret.key", ""},
      {"playlists.txt.unreadable-20261221-031500", ""},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(leftover_run_id(name), id) << name;
}

TEST(Leftovers, StartUpRemovesWhatDeadRunsLeftAndOnlyThat) {
  UserFolders folders;
  fs::create_directories(folders.cache());
  // The user's own files, and what an older version without run locks left.
  write_file(folders.registry(), "Lista|/a.m3u\n");
  write_file(folders.app_folder() / "playlists.txt.tmp-notas", "minhas notas");
  write_file(folders.cache() / "web_1.m3u", "#EXTM3U\n");
  write_file(folders.cache() / "web_1.m3u.part-77-3", "do usuário");
  write_file(folders.app_folder() / "playlists.txt.tmp-5d1e-0", "de uma versão antiga");
  const std::vector<fs::path> places{folders.app_folder(), folders.cache()};

  auto start_run = [&] {
    const auto before = names_in(places);
    platform::SpawnRequest request;
    request.program = ORBE_LEFTOVER_MAKER;
    request.stdout_mode = platform::OutputMode::Null;
    auto started = platform::spawn_process(request);
    EXPECT_TRUE(std::holds_alternative<platform::ChildProcess>(started));
    MakerRun run{std::get<platform::ChildProcess>(started), {}};
    EXPECT_TRUE(eventually([&] { return names_in(places).size() == before.size() + 4; }));
    for (const auto& name : names_in(places))
      if (!before.contains(name)) run.id = leftover_run_id(name);
    return run;
  };
  MakerRun dead = start_run();
  MakerRun alive = start_run();
  ASSERT_FALSE(dead.id.empty());
  ASSERT_FALSE(alive.id.empty());
  ASSERT_NE(dead.id, alive.id);
  platform::terminate_and_release(dead.process);  // killed in the middle of its work
  const fs::path dead_lock = folders.app_folder() / (".run-" + dead.id + ".lock");
  ASSERT_TRUE(eventually([&] { return platform::run_lock_state(dead_lock) == platform::RunLockState::Free; }));

  open_registry(true);
  std::set<std::string> of_dead, of_alive;
  for (const auto& name : names_in(places)) {
    if (leftover_run_id(name) == dead.id) of_dead.insert(name);
    if (leftover_run_id(name) == alive.id) of_alive.insert(name);
  }
  EXPECT_EQ(of_dead, std::set<std::string>{});
  EXPECT_EQ(of_alive.size(), 4u);  // its lock, its save, its probe and its partial download
  for (const char* kept : {"playlists.txt", "playlists.txt.tmp-notas"})
    EXPECT_TRUE(fs::exists(folders.app_folder() / kept)) << kept;
  for (const char* kept : {"web_1.m3u", "web_1.m3u.part-77-3"}) EXPECT_TRUE(fs::exists(folders.cache() / kept)) << kept;
  EXPECT_FALSE(fs::exists(folders.app_folder() / "playlists.txt.tmp-5d1e-0"));
  EXPECT_EQ(read_file(folders.registry()), "Lista|/a.m3u\n");
  // This run holds its own lock now, and its files are as safe as the other live run's.
  EXPECT_EQ(platform::run_lock_state(folders.app_folder() / (".run-" + run_id() + ".lock")),
            platform::RunLockState::Held);

  platform::terminate_and_release(alive.process);
}

}  // namespace
