#pragma once
// What the view suites share: private user folders, the headless frame driver over a PlayerApp
// with a hand-stepped clock, a stand-in player, playlists written to disk, and label look-ups.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/loader.h"
#include "playback/player.h"
#include "sources/registry.h"
#include "support/frame_driver.h"
#include "support/test_support.h"

using namespace orbe;

namespace views_test {

// Three channels in two categories, one movie, one series.
inline const char* const kSmallPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"Esportes\",ESPN\n"
    "http://127.0.0.1:9/espn\n"
    "#EXTINF:-1 group-title=\"Esportes\",SporTV\n"
    "http://127.0.0.1:9/sportv\n"
    "#EXTINF:-1 group-title=\"Notícias\",GloboNews\n"
    "http://127.0.0.1:9/globonews\n"
    "#EXTINF:-1 group-title=\"Filmes | Ação\",O Resgate\n"
    "http://127.0.0.1:9/resgate\n"
    "#EXTINF:-1 group-title=\"Séries | Drama\",A Casa S01E01\n"
    "http://127.0.0.1:9/casa\n";

// The channel panel's scrolling list, as its rows record their window.
inline constexpr const char* kItemList = "##channel_panel/##item_list";

class ViewsTest : public ::testing::Test {
 protected:
  testing_support::TempDir home;
  testing_support::ScopedEnv home_env{"HOME", home.path().string()};
  testing_support::ScopedEnv config_env{"XDG_CONFIG_HOME", (home / "config").string()};
  testing_support::ScopedEnv data_env{"XDG_DATA_HOME", (home / "data").string()};
  FrameDriver driver;
  PlayerApp app;
  Clock::time_point clock_now = Clock::now();

  ViewsTest() {
    app.now = [this] { return clock_now; };
  }
  ~ViewsTest() override { stop_player(app); }

  void advance(std::chrono::milliseconds step) { clock_now += step; }

  // The rows of the list drawn in the last frame ("1. ESPN", …), in order.
  std::vector<std::string> row_labels() const {
    std::vector<std::string> out;
    for (const auto& item : driver.items())
      if (item.window.rfind(kItemList, 0) == 0 && item.id == 0 && item.label.find(". ") != std::string::npos)
        out.push_back(item.label);
    return out;
  }
  // The name of the list's scroll window, as its rows recorded it.
  std::optional<std::string> list_window() const {
    for (const auto& item : driver.items())
      if (item.window.rfind(kItemList, 0) == 0) return item.window;
    return std::nullopt;
  }

  // A playlist file in the temporary folder.
  std::filesystem::path write_playlist(const std::string& name, const std::string& text) {
    const auto path = home / name;
    testing_support::write_file(path, text);
    return path;
  }

  // Registers a local playlist the way the add window does: saved, selected and loaded.
  void add_local(const std::string& name, const std::string& text) {
    add_or_update_playlist(app, name, write_playlist(name + ".m3u", text), std::nullopt);
  }

  // A stand-in for mpv where the launcher looks first: it runs the given shell body.
  void install_player(const std::string& body) {
    const auto folder = home / "data" / "Orbe" / "bin";
    std::filesystem::create_directories(folder);
    const auto path = folder / "mpv";
    testing_support::write_file(path, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  // Frames until the condition holds, at most `limit` of them with `pause` between.
  template <typename Condition>
  bool frames_until(Condition condition, int limit = 400,
                    std::chrono::milliseconds pause = std::chrono::milliseconds(25)) {
    for (int i = 0; i < limit; ++i) {
      driver.frame(app);
      if (condition()) return true;
      std::this_thread::sleep_for(pause);
    }
    return false;
  }

  // Labels drawn in the last frame whose window name starts with `window`.
  std::vector<std::string> labels_in(const std::string& window) const {
    std::vector<std::string> out;
    for (const auto& item : driver.items())
      if (!item.label.empty() && item.window.rfind(window, 0) == 0) out.push_back(item.label);
    return out;
  }
  const RecordedItem* find_in(const std::string& window, const std::string& label) const {
    for (const auto& item : driver.items())
      if (item.label == label && item.window.rfind(window, 0) == 0) return &item;
    return nullptr;
  }
  bool click_in(const std::string& window, const std::string& label) {
    const RecordedItem* item = find_in(window, label);
    if (item == nullptr) return false;
    driver.click_at(app, centre(*item));
    driver.frame(app);  // so that the recorded items show the click's effect
    return true;
  }
  // Clicks the first widget declared after the label (a text field below its caption).
  bool click_after(const std::string& label) {
    const auto& items = driver.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].label != label) continue;
      for (std::size_t j = i + 1; j < items.size(); ++j) {
        if (items[j].id == 0) continue;
        driver.click_at(app, centre(items[j]));
        driver.frame(app);
        return true;
      }
    }
    return false;
  }
  static ImVec2 centre(const RecordedItem& item) {
    return ImVec2((item.min.x + item.max.x) * 0.5f, (item.min.y + item.max.y) * 0.5f);
  }
  void type_text(const std::string& text) {
    driver.type(text);
    driver.frame(app);
  }
};

// A catalogue built from records: `count` items with the same name and category, all listed.
struct HandCatalogue {
  std::string name = "Canal";
  std::string category = "Geral";
  void fill(PlayerApp& app, std::size_t count) const {
    load_playlist_records(app, std::vector<PlaylistRecord>(count, {name, category, "http://127.0.0.1:9/x"}));
  }
};

}  // namespace views_test
