// Full-screen mode: the pointer rule with its edges and delay, the pin, the click-to-hide rule,
// the marker strip, and the order in which Escape undoes things.
#include <chrono>

#include "imgui.h"
#include "views_fixture.h"

using namespace orbe;

namespace {

using namespace std::chrono_literals;

constexpr const char* kPanel = "##channel_panel";
// It has to equal the strip's colour exactly, alpha 40 included, because drew_colour compares the
// packed values.
constexpr ImU32 kMarker = IM_COL32(80, 140, 240, 40);

// Each test starts in full screen with the panel hidden and the pointer at x = 600. That lies
// beyond both limits: up to 35 the panel is revealed, and past 540 a shown, unpinned panel starts
// its countdown to hide.
class FullScreenTest : public views_test::ViewsTest {
 protected:
  void SetUp() override {
    // The pointer goes off the left edge before F11; at 35 or less full screen would reveal the
    // panel again and the last check would fail.
    point(600);
    driver.press(app, ImGuiKey_F11);
    ASSERT_TRUE(app.full_screen);
    ASSERT_FALSE(app.panel_shown);
  }
  // The pointer at x (points), half-way down; one frame.
  void point(float x) {
    driver.move_mouse(ImVec2(x, 340));
    driver.frame(app);
  }
  // Whether the last frame drew anything in this colour.
  static bool drew_colour(ImU32 colour) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (const ImDrawList* list : data->CmdLists)
      for (const ImDrawVert& v : list->VtxBuffer)
        if (v.col == colour) return true;
    return false;
  }
};

TEST_F(FullScreenTest, EnteringHidesThePanelAndShowsTheMarkerStrip) {
  EXPECT_FALSE(driver.window_rect(kPanel));
  EXPECT_TRUE(drew_colour(kMarker));
  const auto central = driver.window_rect("##central_panel");
  ASSERT_TRUE(central);
  EXPECT_EQ(central->first.x, 0.0f) << "the central area takes the whole window";
  point(35);
  EXPECT_FALSE(drew_colour(kMarker)) << "no strip while the panel is shown";
}

TEST_F(FullScreenTest, RevealEdgeIsAt35Points) {
  point(36);
  EXPECT_FALSE(app.panel_shown);
  point(35);
  EXPECT_TRUE(app.panel_shown);
  EXPECT_TRUE(driver.window_rect(kPanel));
  EXPECT_FALSE(app.pointer_away_since);
}

// The first frame past 540 notes the time, and later frames there measure from it: at 1200 ms the
// panel stays, at 1201 ms it goes.
TEST_F(FullScreenTest, PanelHidesOnlyAfterMoreThan1_2SecondsBeyond540) {
  point(35);
  point(541);
  ASSERT_TRUE(app.pointer_away_since);
  advance(1200ms);
  point(541);
  EXPECT_TRUE(app.panel_shown) << "exactly 1.2 s is not more than 1.2 s";
  advance(1ms);
  point(541);
  EXPECT_FALSE(app.panel_shown);
  EXPECT_FALSE(app.pointer_away_since);
}

// 540 itself is still within reach. If the old start were kept, the second stay would be measured
// from it, 1000 + 1200 = 2200 ms, and the panel would be gone at the first check.
TEST_F(FullScreenTest, ComingBackTo540CancelsTheCountdown) {
  point(35);
  point(541);
  advance(1000ms);
  point(540);
  EXPECT_FALSE(app.pointer_away_since);
  point(541);  // a fresh countdown starts here
  advance(1200ms);
  point(541);
  EXPECT_TRUE(app.panel_shown);
  advance(1ms);
  point(541);
  EXPECT_FALSE(app.panel_shown);
}

TEST_F(FullScreenTest, PinnedPanelStaysForThePointerAndClicksButNotForKeysOrHide) {
  point(35);
  ASSERT_TRUE(click_in(kPanel, "📌 Fixar"));
  ASSERT_TRUE(app.panel_pinned);
  point(900);
  // Far more than 1.2 s, so an unpinned panel would be hidden in the next frame.
  advance(10s);
  point(900);
  driver.click_at(app, ImVec2(900, 340));
  EXPECT_TRUE(app.panel_shown);
  EXPECT_FALSE(app.pointer_away_since);

  driver.press(app, ImGuiKey_Tab);
  EXPECT_FALSE(app.panel_shown);
  driver.press(app, ImGuiKey_Tab);
  EXPECT_TRUE(app.panel_shown);
  driver.press(app, ImGuiKey_Escape);
  EXPECT_FALSE(app.panel_shown);
  EXPECT_TRUE(app.full_screen);
  // Under the reveal edge, so the panel that Escape hid comes back and its button can be clicked.
  point(10);
  ASSERT_TRUE(click_in(kPanel, "✕ Ocultar"));
  EXPECT_FALSE(app.panel_shown);
}

TEST_F(FullScreenTest, ClickInTheCentralAreaHidesAnUnpinnedPanel) {
  point(35);
  driver.click_at(app, ImVec2(520, 340));  // within reach, so only the click can hide it
  EXPECT_FALSE(app.panel_shown);
}

TEST_F(FullScreenTest, PinSurvivesLeavingAndReenteringFullScreen) {
  point(35);
  ASSERT_TRUE(click_in(kPanel, "📌 Fixar"));
  // Off the edge again, so that nothing reveals the panel after the second F11.
  point(600);
  driver.press(app, ImGuiKey_F11);
  EXPECT_FALSE(app.full_screen);
  EXPECT_FALSE(app.panel_shown);
  driver.press(app, ImGuiKey_F11);
  EXPECT_FALSE(app.panel_shown) << "full screen starts with the panel hidden";
  point(20);
  EXPECT_TRUE(find_in(kPanel, "📌 Fixado"));
}

TEST_F(FullScreenTest, EscapeClearsTheSearchThenHidesThePanelThenLeaves) {
  point(35);
  point(300);  // off the edge, which would show the panel again, but within reach
  app.search_text = "abc";
  driver.press(app, ImGuiKey_Escape);
  EXPECT_TRUE(app.search_text.empty());
  EXPECT_TRUE(app.panel_shown);
  driver.press(app, ImGuiKey_Escape);
  EXPECT_FALSE(app.panel_shown);
  EXPECT_TRUE(app.full_screen);
  point(600);
  driver.press(app, ImGuiKey_Escape);
  EXPECT_FALSE(app.full_screen);
  // True comes from F11 in SetUp and false from the third Escape; the two presses before it ask
  // for no change of the window.
  EXPECT_EQ(driver.full_screen_commands, (std::vector<bool>{true, false}));
}

TEST_F(FullScreenTest, OneEscapeClearsTheSearchAndClosesTheAddWindow) {
  app.search_text = "abc";
  app.show_add_window = true;
  app.playlist_busy = true;
  driver.press(app, ImGuiKey_Escape);
  EXPECT_TRUE(app.search_text.empty());
  EXPECT_FALSE(app.show_add_window);
  EXPECT_FALSE(app.playlist_busy);
  EXPECT_TRUE(app.full_screen);
}

}  // namespace
