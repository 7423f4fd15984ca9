// The player keys through the real frame code: a running child process stands for the player,
// and a fake server on a real socket (a named pipe on Windows) at the player's control address
// receives what each key sends. Keys that are not for the player send nothing, and the window's
// own shortcuts keep their meaning.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "catalogue/loader.h"
#include "platform/process.h"
#include "playback/fake_ipc_server.h"
#include "playback/player.h"
#include "support/frame_driver.h"
#include "support/test_support.h"

using namespace orbe;

namespace {

namespace fs = std::filesystem;

std::string without_request_id(const std::string& line) {
  const auto at = line.rfind(",\"request_id\":");
  return at == std::string::npos ? line : line.substr(0, at) + "}";
}

std::string change(const std::string& name, const std::string& data) {
  return R"~({"event":"property-change","name":")~" + name + R"~(","data":)~" + data + "}\n";
}

struct PlayerKeysTest : ::testing::Test {
  testing_support::TempDir dir;
  testing_support::ScopedEnv xdg_config{"XDG_CONFIG_HOME", (dir / "config").string()};
  testing_support::ScopedEnv appdata{"APPDATA", (dir / "config").string()};
#ifndef _WIN32
  testing_support::ScopedEnv runtime{"XDG_RUNTIME_DIR", private_folder(dir / "run")};
#endif
  FrameDriver driver;
  PlayerApp app;
  std::unique_ptr<FakeIpcServer> server;
  std::size_t seen = 0;

  static std::string private_folder(const fs::path& folder) {
    fs::create_directories(folder);
#ifndef _WIN32
    ::chmod(folder.c_str(), 0700);
#endif
    return folder.string();
  }

  void SetUp() override {
    load_playlist_records(app, {{"Filme", "Filmes | Testes", "http://127.0.0.1:9/filme.mkv"}});
    driver.frames(app, 2);
    // A child that stays alive, as the player does; it serves nothing itself.
    const fs::path player = dir / "player" / fs::path(ORBE_STAND_IN_PLAYER).filename();
    fs::create_directories(player.parent_path());
    fs::copy_file(ORBE_STAND_IN_PLAYER, player);
    testing_support::write_file(player.parent_path() / "stand-in.txt", "forever silent\n");
    platform::SpawnRequest request;
    request.program = player.string();
    request.stdin_mode = platform::StdinMode::Null;
    auto started = platform::spawn_process(request);
    ASSERT_TRUE(std::holds_alternative<platform::ChildProcess>(started));
    app.player_process = std::get<platform::ChildProcess>(started);
    app.playing_item = 0;

    const auto options = begin_player_control(app.player_controls);
    ASSERT_FALSE(options.empty());
    server = std::make_unique<FakeIpcServer>(app.player_controls.connection->address);
    ASSERT_TRUE(server->listening());
    ASSERT_TRUE(frames_until([&] { return server->accept() && player_control_connected(app.player_controls); }));
    ASSERT_EQ(next_lines(5).size(), 5u);  // the observations
    server->write(change("pause", "false") + change("volume", "100.0") + change("mute", "false") +
                  change("seekable", "true") + change("track-list", "[]"));
    ASSERT_TRUE(frames_until([&] { return app.player_controls.connection->reported.audio_tracks.has_value(); }));
  }

  void TearDown() override { stop_player(app); }

  template <typename Done>
  bool frames_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      driver.frame(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // The next `count` lines the server receives, request ids left out.
  std::vector<std::string> next_lines(std::size_t count) {
    EXPECT_TRUE(frames_until([&] {
      server->read();
      return server->received.size() >= seen + count;
    }));
    std::vector<std::string> lines;
    for (; seen < server->received.size() && lines.size() < count; ++seen)
      lines.push_back(without_request_id(server->received[seen]));
    return lines;
  }
  // What a key sent first: the line after everything seen so far.
  std::string first_line_sent() { return next_lines(1).at(0); }
};

constexpr const char* kPause = R"~({"command":["set_property","pause",true]})~";
constexpr const char* kMute = R"~({"command":["set_property","mute",true]})~";
constexpr const char* kVolume105 = R"~({"command":["set_property","volume",105]})~";

TEST_F(PlayerKeysTest, EachKeyActsOnlyWithItsOwnModifiers) {
  // Shift+Space and Ctrl+0 are no player keys: the next line is the plain key's.
  driver.press(app, ImGuiKey_Space, ImGuiMod_Shift);
  driver.press(app, ImGuiKey_Space);
  EXPECT_EQ(first_line_sent(), kPause);
  next_lines(1);  // its message
  driver.press(app, ImGuiKey_0, ImGuiMod_Ctrl);
  driver.press(app, ImGuiKey_0);
  EXPECT_EQ(first_line_sent(), kVolume105);
  next_lines(1);
  // M alone is the panel's key in full screen; Ctrl+M mutes and leaves the panel alone.
  driver.press(app, ImGuiKey_F11);
  ASSERT_TRUE(app.full_screen);
  driver.press(app, ImGuiKey_M);
  EXPECT_TRUE(app.panel_shown);
  driver.press(app, ImGuiKey_M, ImGuiMod_Ctrl);
  EXPECT_TRUE(app.panel_shown);
  EXPECT_EQ(first_line_sent(), kMute);
}

TEST_F(PlayerKeysTest, KeysTypedIntoTheSearchFieldAreText) {
  driver.press(app, ImGuiKey_F, ImGuiMod_Ctrl);  // the search field takes the keyboard
  driver.frames(app, 2);
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  for (const ImGuiKey key : {ImGuiKey_Space, ImGuiKey_0, ImGuiKey_A}) {
    driver.key(key, true);
    driver.type(key == ImGuiKey_Space ? " " : key == ImGuiKey_0 ? "0" : "a");
    driver.frame(app);
    driver.key(key, false);
    driver.frame(app);
  }
  EXPECT_EQ(app.search_text, " 0a");
  EXPECT_FALSE(app.player_controls.feedback);
  // Out of the field (a click in the central area) the same key acts.
  driver.click_at(app, ImVec2(800, 300));
  driver.frames(app, 2);
  ASSERT_FALSE(ImGui::GetIO().WantTextInput);
  driver.press(app, ImGuiKey_Space);
  EXPECT_EQ(first_line_sent(), kPause);
}

TEST_F(PlayerKeysTest, NothingActsBehindTheAddWindowOrWithoutAPlayer) {
  ASSERT_TRUE(driver.click(app, "➕ Adicionar Lista"));
  driver.frames(app, 2);
  ASSERT_TRUE(app.show_add_window);
  driver.press(app, ImGuiKey_Space);
  EXPECT_FALSE(app.player_controls.feedback);
  driver.press(app, ImGuiKey_Escape);
  ASSERT_FALSE(app.show_add_window);
  driver.press(app, ImGuiKey_Space);
  EXPECT_EQ(first_line_sent(), kPause);
  next_lines(1);
  // The player gone, the connection goes with it: the key does nothing.
  stop_player(app);
  EXPECT_FALSE(app.player_controls.connection);
  app.player_controls.feedback.reset();
  driver.press(app, ImGuiKey_Space);
  EXPECT_FALSE(app.player_controls.feedback);
}

}  // namespace
