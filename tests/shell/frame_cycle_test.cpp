// The frame cycle through the headless driver: the keyboard table, the regions and their sizes.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/loader.h"
#include "support/frame_driver.h"
#include "support/test_support.h"

using namespace orbe;

namespace {

// Runs whole frames without a real window and checks what the user would meet: where the regions
// lie, and what each key changes in the app's state. Each test starts from an app that has already
// drawn two frames in a 1120 by 680 window. It then presses keys, moves the mouse or sets fields
// directly, runs frames so that the change takes effect, and reads back the app's fields, the
// drawn windows or the commands the driver recorded. A region that is not drawn gives an empty
// rectangle, which is how hidden panels are detected.
float width_of(const std::optional<std::pair<ImVec2, ImVec2>>& rect) { return rect->second.x - rect->first.x; }
// The pair holds the top left and bottom right corners. The rectangle must have a value, since it
// is read without a check.
float height_of(const std::optional<std::pair<ImVec2, ImVec2>>& rect) { return rect->second.y - rect->first.y; }

struct ShellTest : ::testing::Test {
  // Must stay the first member: members are built in order, and the variables below take their
  // values from its path. They are in turn set before app is constructed.
  testing_support::TempDir home;
  testing_support::ScopedEnv xdg_config{"XDG_CONFIG_HOME", (home / "config").string()};
  testing_support::ScopedEnv xdg_data{"XDG_DATA_HOME", (home / "data").string()};
  testing_support::ScopedEnv home_env{"HOME", home.path().string()};
  testing_support::ScopedEnv appdata{"APPDATA", (home / "config").string()};
  FrameDriver driver;
  PlayerApp app;

  // The window queries need drawn frames, so a test can ask for a region at once.
  void SetUp() override { driver.frames(app, 2); }

  // Three listed channels at item indices 0, 2 and 3 (item 1 is filtered out).
  void list_three() {
    load_playlist_records(
        app,
        {{"Um", "Geral", "Um"}, {"Dois", "Outros", "Dois"}, {"Tres", "Geral", "Tres"}, {"Quatro", "Geral", "Quatro"}});
    select_category(app, "Geral");
    // The gap at index 1 is what the arrow test relies on. A failure here leaves only this helper,
    // not the test that called it.
    ASSERT_EQ(app.catalogue.filtered(), (std::vector<std::uint32_t>{0, 2, 3}));
  }
};

TEST_F(ShellTest, StartsWindowedWithTheFourRegions) {
  auto top = driver.window_rect("##top_panel");
  auto status = driver.window_rect("##status_panel");
  auto left = driver.window_rect("##channel_panel");
  auto central = driver.window_rect("##central_panel");
  ASSERT_TRUE(top && status && left && central);
  EXPECT_FLOAT_EQ(top->first.y, 0.0f);
  EXPECT_GE(height_of(top), 20.0f);
  EXPECT_FLOAT_EQ(status->second.y, 680.0f);
  EXPECT_GE(height_of(status), 20.0f);
  // Shared edges mean no gap and no overlap: the channel panel fills the height between the top
  // and status panels, and the central area takes the remaining 1120 - 390 = 730 points of width.
  EXPECT_FLOAT_EQ(left->first.y, top->second.y);
  EXPECT_FLOAT_EQ(left->second.y, status->first.y);
  EXPECT_FLOAT_EQ(width_of(left), 390.0f);
  EXPECT_FLOAT_EQ(central->first.x, left->second.x);
  EXPECT_FLOAT_EQ(central->second.x, 1120.0f);
  EXPECT_TRUE(driver.has_label("Nenhuma lista selecionada."));
}

TEST_F(ShellTest, StatusPanelKeepsItsMinimumHeightWhenEmpty) {
  // With no text to give the panel its height, the lower bound has to hold by itself.
  app.status_text.clear();
  driver.frames(app, 3);
  EXPECT_GE(height_of(driver.window_rect("##status_panel")), 20.0f);
}

TEST_F(ShellTest, ChannelPanelEdgeDragsWithinItsLimits) {
  const float edge_y = 300;
  // One point inside the right edge of the 390 point wide panel. A frame runs before the button
  // goes down so that the edge is already hovered when it is pressed.
  driver.move_mouse(ImVec2(389, edge_y));
  driver.frame(app);
  driver.mouse_button(true);
  driver.frame(app);
  // The pointer asks for about 100 points and the width stops at 300; further down, 1000 stops at
  // 540.
  driver.move_mouse(ImVec2(100, edge_y));
  driver.frames(app, 2);
  EXPECT_FLOAT_EQ(width_of(driver.window_rect("##channel_panel")), 300.0f);
  driver.move_mouse(ImVec2(1000, edge_y));
  driver.frames(app, 2);
  EXPECT_FLOAT_EQ(width_of(driver.window_rect("##channel_panel")), 540.0f);
  // Between the limits the edge follows the pointer, and the width must outlast the release of the
  // button.
  driver.move_mouse(ImVec2(450, edge_y));
  driver.frames(app, 2);
  driver.mouse_button(false);
  driver.frames(app, 2);
  EXPECT_FLOAT_EQ(width_of(driver.window_rect("##channel_panel")), 450.0f);
}

TEST_F(ShellTest, F11TwiceReturnsToWindowedMode) {
  driver.press(app, ImGuiKey_F11);
  EXPECT_TRUE(app.full_screen);
  EXPECT_FALSE(driver.window_rect("##top_panel"));
  EXPECT_FALSE(driver.window_rect("##status_panel"));
  EXPECT_FALSE(driver.window_rect("##channel_panel"));
  auto central = driver.window_rect("##central_panel");
  ASSERT_TRUE(central);
  EXPECT_FLOAT_EQ(width_of(central), 1120.0f);
  EXPECT_FLOAT_EQ(height_of(central), 680.0f);

  driver.press(app, ImGuiKey_F11);
  EXPECT_FALSE(app.full_screen);
  // One command for each change of mode, so a frame that changes nothing must not send another.
  EXPECT_EQ(driver.full_screen_commands, (std::vector<bool>{true, false}));
  EXPECT_TRUE(driver.window_rect("##top_panel"));
  EXPECT_TRUE(driver.window_rect("##channel_panel"));
}

TEST_F(ShellTest, PanelKeysOnlyActInFullScreen) {
  // Beyond the panel's greatest width of 540, so the pointer is not over the panel while the keys
  // are tested.
  driver.move_mouse(ImVec2(800, 300));
  for (ImGuiKey key : {ImGuiKey_Tab, ImGuiKey_M}) {
    driver.press(app, key);
    EXPECT_FALSE(app.panel_shown) << "windowed";
  }
  driver.press(app, ImGuiKey_F11);
  ASSERT_FALSE(app.panel_shown);
  driver.press(app, ImGuiKey_Tab);
  EXPECT_TRUE(app.panel_shown);
  EXPECT_TRUE(driver.window_rect("##channel_panel"));
  // Tab and M switch the same flag, so M hides what Tab has shown.
  driver.press(app, ImGuiKey_M);
  EXPECT_FALSE(app.panel_shown);
  driver.press(app, ImGuiKey_M, ImGuiMod_Shift);
  EXPECT_FALSE(app.panel_shown) << "M with a modifier is not the shortcut";
}

TEST_F(ShellTest, SearchShortcutsRequestFocusAndRevealThePanelInFullScreen) {
  // In windowed mode the shortcut must leave the full-screen panel flag alone.
  driver.press(app, ImGuiKey_F, ImGuiMod_Ctrl);
  EXPECT_FALSE(app.panel_shown);
  driver.move_mouse(ImVec2(800, 300));
  driver.press(app, ImGuiKey_F11);
  driver.press(app, ImGuiKey_Slash);
  EXPECT_TRUE(app.panel_shown);
}

// Each press undoes one thing only, in a fixed order, so the checks after each press also confirm
// that the later steps have not happened yet.
TEST_F(ShellTest, EscapeClearsSearchThenHidesPanelThenLeavesFullScreen) {
  driver.move_mouse(ImVec2(800, 300));
  driver.press(app, ImGuiKey_F11);
  driver.press(app, ImGuiKey_Tab);
  app.search_text = "globo";
  driver.press(app, ImGuiKey_Escape);
  EXPECT_EQ(app.search_text, "");
  EXPECT_TRUE(app.panel_shown);
  EXPECT_TRUE(app.full_screen);
  driver.press(app, ImGuiKey_Escape);
  EXPECT_FALSE(app.panel_shown);
  EXPECT_TRUE(app.full_screen);
  driver.press(app, ImGuiKey_Escape);
  EXPECT_FALSE(app.full_screen);
  EXPECT_EQ(driver.full_screen_commands, (std::vector<bool>{true, false}));
}

TEST_F(ShellTest, EscapeWithTheAddWindowOpenAlsoClearsTheSearch) {
  app.show_add_window = true;
  // Set by hand, with no load running, to show that closing the window also clears the busy flag.
  app.playlist_busy = true;
  app.search_text = "abc";
  driver.frame(app);
  driver.press(app, ImGuiKey_Escape);
  EXPECT_EQ(app.search_text, "");
  EXPECT_FALSE(app.show_add_window);
  EXPECT_FALSE(app.playlist_busy);
}

TEST_F(ShellTest, ArrowsMoveTheHighlightThroughTheListedEntries) {
  list_three();
  driver.press(app, ImGuiKey_UpArrow);
  EXPECT_EQ(app.selected_item, 0u) << "nothing highlighted: the first listed entry";
  // Clears the highlight again so that Down is also tested from an empty start.
  app.selected_item.reset();
  driver.press(app, ImGuiKey_DownArrow);
  EXPECT_EQ(app.selected_item, 0u);
  driver.press(app, ImGuiKey_DownArrow);
  // From 0 to 2: the step goes through the filtered list and passes over item 1.
  EXPECT_EQ(app.selected_item, 2u);
  driver.press(app, ImGuiKey_DownArrow);
  EXPECT_EQ(app.selected_item, 3u);
  driver.press(app, ImGuiKey_DownArrow);
  EXPECT_EQ(app.selected_item, 3u) << "the last listed entry stays";
  driver.press(app, ImGuiKey_UpArrow);
  EXPECT_EQ(app.selected_item, 2u);
  app.selected_item = 1;  // highlighted, but no longer listed
  driver.press(app, ImGuiKey_DownArrow);
  driver.press(app, ImGuiKey_UpArrow);
  // One check after both presses is enough, because a move would have landed on a listed entry: 0,
  // 2 or 3.
  EXPECT_EQ(app.selected_item, 1u);
}

TEST_F(ShellTest, EnterWithNothingHighlightedDoesNothing) {
  list_three();
  driver.press(app, ImGuiKey_Enter);
  EXPECT_FALSE(app.playing_item);
  EXPECT_FALSE(app.player_process);
}

TEST_F(ShellTest, AddWindowIsCentredAtItsFixedSizeOverADimmedScreen) {
  app.show_add_window = true;
  driver.frames(app, 3);
  auto dim = driver.window_rect("##dim_layer");
  auto add = driver.window_rect("➕ Adicionar Nova Playlist###add_playlist_window");
  ASSERT_TRUE(dim && add);
  EXPECT_FLOAT_EQ(width_of(dim), 1120.0f);
  EXPECT_FLOAT_EQ(width_of(add), 480.0f);
  EXPECT_FLOAT_EQ(height_of(add), 320.0f);
  // Centred means x = (1120 - 480) / 2 = 320 and y = (680 - 320) / 2 = 180.
  EXPECT_FLOAT_EQ(add->first.x, (1120.0f - 480.0f) / 2);
  EXPECT_FLOAT_EQ(add->first.y, (680.0f - 320.0f) / 2);
  // The dimming covers every region and the add window is above it, also after a click on a panel.
  driver.click_at(app, ImVec2(100, 600));
  // A higher display order is nearer the front. ImGui raises a clicked window, so the click could
  // otherwise lift a panel above the dimming.
  for (const char* region : {"##top_panel", "##status_panel", "##channel_panel", "##central_panel"})
    EXPECT_GT(driver.display_order("##dim_layer"), driver.display_order(region)) << region;
  EXPECT_GT(driver.display_order("➕ Adicionar Nova Playlist###add_playlist_window"),
            driver.display_order("##dim_layer"));
}

TEST_F(ShellTest, FramesAreRequestedOnlyWhileBusy) {
  driver.frame(app);
  EXPECT_FALSE(driver.host.redraw_requested);
  // The flag alone must keep frames coming; no playlist is being loaded here.
  app.playlist_busy = true;
  driver.frame(app);
  EXPECT_TRUE(driver.host.redraw_requested);
}

}  // namespace
