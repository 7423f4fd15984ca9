// Shutdown with a download and a player running, both deaf to the request to terminate: when
// shutdown returns, neither process runs any more and no temporary file is left.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "catalogue/loader.h"
#include "playback/player.h"
#include "shell/frame.h"
#include "sources/jobs.h"
#include "support/test_support.h"

using namespace orbe;

namespace {

using testing_support::read_file;
using testing_support::write_file;

// Reads the state letter from /proc/<id>/stat. The command name before it stands in parentheses
// and may itself hold spaces or parentheses, so the last ") " is the one that counts: in "12
// (sleep) S 1" it is at 9, and the letter at 11 is 'S'. A zombie ('Z') has ended and only waits to
// be reaped, so it counts as not running, as does a text without ") ".
bool running(long id) {
  const std::string stat = read_file("/proc/" + std::to_string(id) + "/stat");
  const auto close = stat.rfind(") ");
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// The permissions call replaces the whole mode with read, write and execute for the owner; without
// the execute bit neither script could be started by name.
void install_script(const std::filesystem::path& path, const std::string& body) {
  std::filesystem::create_directories(path.parent_path());
  write_file(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Members are built in this order: the folder before the variables that point into it, and the app
// last, when the environment is already redirected. Destruction runs in reverse, so the app goes
// while the folder still exists.
struct ShutdownTest : ::testing::Test {
  testing_support::TempDir home;
  testing_support::ScopedEnv xdg_config{"XDG_CONFIG_HOME", (home / "config").string()};
  testing_support::ScopedEnv xdg_data{"XDG_DATA_HOME", (home / "data").string()};
  testing_support::ScopedEnv home_env{"HOME", home.path().string()};
  // The old PATH stays behind the test's folder, because the scripts themselves need cat and sleep
  // from it.
  testing_support::ScopedEnv path{"PATH", (home / "bin").string() + ":" + std::getenv("PATH")};
  PlayerApp app;
};

// Both scripts write $$ before exec, and exec keeps the process id, so the recorded number is that
// of the sleep that stays running.
TEST_F(ShutdownTest, NothingOfOursOutlivesTheWindow) {
  // Where the launcher looks first: a player that ignores SIGTERM (the ignored signal stays
  // ignored across exec).
  install_script(home / "data" / "Orbe" / "bin" / "mpv",
                 "echo $$ > '" + (home / "player.pid").string() + "'\ntrap '' TERM\nexec sleep 600\n");
  // First on PATH: a curl that answers the probe, then writes part of the body and hangs, deaf.
  install_script(home / "bin" / "curl",
                 "out=''; probe=0\n"
                 "while [ $# -gt 0 ]; do\n"
                 "  case \"$1\" in -I) probe=1 ;; -o) out=\"$2\"; shift ;; esac\n"
                 "  shift\n"
                 "done\n"
                 "cat > /dev/null\n"
                 "[ $probe = 1 ] && exit 0\n"
                 "echo '#EXTM3U' > \"$out\"\n"
                 "echo $$ > '" +
                     (home / "curl.pid").string() +
                     "'\n"
                     "trap '' TERM\n"
                     "exec sleep 600\n");
  const std::string old_list = "#EXTM3U\n#EXTINF:-1,Canal\nhttp://127.0.0.1/canal.ts\n";
  const auto list = home / "lista.m3u";
  write_file(list, old_list);
  load_playlist_records(app, {{"Canal", "Geral", "http://127.0.0.1/canal.ts"}}, list);

  launch_player(app, 0);
  start_playlist_job(app, RefreshJob{"Lista", list.string(), "http://127.0.0.1:9/lista.m3u"});
  // Waits for content and not for existence, since the shell creates the file before echo fills
  // it. After 30 s it gives 0, which the assertions below reject.
  const auto started = [&](const char* name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read_file(home / name).empty()) {
      if (std::chrono::steady_clock::now() > deadline) return 0L;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::stol(read_file(home / name));
  };
  const long player = started("player.pid");
  const long curl = started("curl.pid");
  ASSERT_TRUE(player > 0 && running(player));
  // Both must be seen alive first; otherwise the checks after shutdown would pass for processes
  // that never ran.
  ASSERT_TRUE(curl > 0 && running(curl));

  shutdown(app);
  EXPECT_FALSE(running(player));
  EXPECT_FALSE(running(curl));
  // The list lies directly in home, so this walk, which does not descend into subfolders, covers
  // the files beside it.
  for (const auto& entry : std::filesystem::directory_iterator(home.path()))
    EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
  // The curl script wrote only a header line to its output, so an unchanged text shows that this
  // partial body never replaced the list.
  EXPECT_EQ(read_file(list), old_list);
}

}  // namespace
