#pragma once
// Playback tests with real child processes: a stand-in player copied into the discovery
// folders of a private temporary folder, an injectable clock stepped by hand, and items built
// in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>

#include <cerrno>
#endif

#include "catalogue/loader.h"
#include "playback/player.h"
#include "support/test_support.h"

using namespace orbe;

namespace playback_test {

namespace fs = std::filesystem;

#ifdef _WIN32
inline constexpr const char* kPlayerFile = "mpv.exe";
inline constexpr const char* kLocalDataVariable = "LOCALAPPDATA";
#else
inline constexpr const char* kPlayerFile = "mpv";
inline constexpr const char* kLocalDataVariable = "XDG_DATA_HOME";
#endif

// Polls `done` every few milliseconds; false once `limit` has passed without it.
template <typename Done>
bool eventually(Done done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The system's id of a running player, to look for it after it was let go.
inline long process_id(const platform::ChildProcess& process) {
#ifdef _WIN32
  return static_cast<long>(GetProcessId(static_cast<HANDLE>(process.process)));
#else
  return static_cast<long>(process.pid);
#endif
}

// Whether a process of that id still exists (a zombie counts: it has not been reaped).
inline bool process_exists(long pid) {
#ifdef _WIN32
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return false;
  const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return running;
#else
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

struct PlaybackTest : ::testing::Test {
  testing_support::TempDir dir;
  fs::path data_folder = dir / "data";
  fs::path empty_path = dir / "empty-path";
  testing_support::ScopedEnv local_data{kLocalDataVariable, data_folder.string()};
  // Nothing on PATH: a player is found only where a test puts one.
  testing_support::ScopedEnv path{"PATH", empty_path.string()};
  PlayerApp app;
  Clock::time_point clock = Clock::time_point{} + std::chrono::hours(1000);

  PlaybackTest() {
    fs::create_directories(empty_path);
    app.now = [this] { return clock; };
  }
  ~PlaybackTest() override { shutdown_player(); }

  void shutdown_player() {
    stop_player(app);
    destroy_video_host(app);
  }

  void advance(std::chrono::milliseconds step) { clock += step; }

  // The stand-in copied to `folder`/mpv with the given behaviour ("exit 2", "forever", ...).
  fs::path install_player(const std::string& behaviour, const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path target = folder / kPlayerFile;
    fs::copy_file(ORBE_STAND_IN_PLAYER, target, fs::copy_options::overwrite_existing);
    testing_support::write_file(folder / "stand-in.txt", behaviour + "\n");
    return target;
  }
  fs::path install_player(const std::string& behaviour) {
    return install_player(behaviour, data_folder / "Orbe" / "bin");
  }

  // A channel in group and category "Geral", added to the catalogue through the catalogue's own
  // build, as a load stores it. The status line stays as it was.
  std::vector<PlaylistRecord> records;
  void add_item(std::string_view name, std::string_view url) {
    records.push_back({std::string(name), "Geral", std::string(url)});
    const std::string status = app.status_text;
    load_playlist_records(app, records);
    app.status_text = status;
  }

  // A video host that is no system window: its id is what mpv is told, its visibility is the
  // flag the playback code keeps.
  void fake_video_host(std::uintptr_t id) {
    VideoHost host;
    host.window.handle = id;
    app.video_host = host;
  }
  bool video_shown() const { return app.video_host && app.video_host->shown; }

  // The argument lists the stand-ins installed in `folder` recorded, one per launch.
  static std::vector<std::vector<std::string>> launches(const fs::path& folder) {
    std::vector<std::vector<std::string>> all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder / "launches", ec)) {
      if (entry.path().extension() != ".args") continue;
      const std::string bytes = testing_support::read_file(entry.path());
      std::vector<std::string> args;
      std::size_t start = 0;
      for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') {
          args.push_back(bytes.substr(start, i - start));
          start = i + 1;
        }
      all.push_back(args);
    }
    return all;
  }
  std::vector<std::vector<std::string>> launches() const { return launches(data_folder / "Orbe" / "bin"); }

  // What each recorded launch read on its standard input, in the order of launches().
  static std::vector<std::string> launch_inputs(const fs::path& folder) {
    std::vector<std::string> all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder / "launches", ec)) {
      if (entry.path().extension() != ".args") continue;
      fs::path input = entry.path();
      all.push_back(testing_support::read_file(input.replace_extension(".stdin")));
    }
    return all;
  }
  std::vector<std::string> launch_inputs() const { return launch_inputs(data_folder / "Orbe" / "bin"); }

  // Runs the monitor, as the frame cycle does, until `done` holds or the wait runs out.
  template <typename Done>
  bool monitor_until(Done done) {
    return eventually([&] {
      if (app.player_process) monitor_player(app);
      return done();
    });
  }
};

}  // namespace playback_test
