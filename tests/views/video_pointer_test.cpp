// The full-screen pointer rule while the video covers the window: Dear ImGui then knows no pointer
// position (the player's window has the pointer), so the frame asks the system through the host.
#include <chrono>
#include <optional>

#include "playback/player.h"
#include "views_fixture.h"

using namespace orbe;

namespace {

using namespace std::chrono_literals;

class VideoPointerTest : public views_test::ViewsTest {
 protected:
  std::optional<platform::PointerPosition> system_pointer;

  VideoPointerTest() {
    driver.host.query_pointer = [this] { return system_pointer; };
    // A video host that is no system window, shown as once an attempt counts as connected.
    VideoHost host;
    host.window.handle = 77;
    host.shown = true;
    app.video_host = host;
  }
  ~VideoPointerTest() override { app.video_host.reset(); }
};

TEST_F(VideoPointerTest, ThePanelShowsAndHidesWithThePointerOverTheVideo) {
  driver.move_mouse(ImVec2(800, 300));
  driver.frames(app, 2);
  EXPECT_FALSE(driver.host.pointer_poll) << "windowed: no polling";
  driver.press(app, ImGuiKey_F11);
  ASSERT_TRUE(app.full_screen);
  EXPECT_TRUE(driver.host.pointer_poll);
  // From here on only the system knows where the pointer is.
  driver.mouse_outside();
  system_pointer = platform::PointerPosition{800, 300};
  driver.frames(app, 2);
  EXPECT_FALSE(app.panel_shown);

  system_pointer = platform::PointerPosition{35, 300};
  driver.frame(app);
  EXPECT_TRUE(app.panel_shown) << "the left edge over the video reveals the panel";

  system_pointer = platform::PointerPosition{541, 300};
  driver.frame(app);
  advance(1200ms);
  driver.frame(app);
  EXPECT_TRUE(app.panel_shown) << "not more than the delay yet";
  advance(1ms);
  driver.frame(app);
  EXPECT_FALSE(app.panel_shown) << "beyond the reach for more than the delay";

  // Outside the window the system answers nothing, and nothing changes.
  system_pointer.reset();
  driver.frame(app);
  EXPECT_FALSE(app.panel_shown);

  // Once the video is hidden, Dear ImGui's position counts again, and the polling ends.
  app.video_host->shown = false;  // as when an attempt ends
  system_pointer = platform::PointerPosition{10, 300};
  driver.move_mouse(ImVec2(800, 300));
  driver.frames(app, 2);
  EXPECT_FALSE(app.panel_shown);
  EXPECT_FALSE(driver.host.pointer_poll);
}

}  // namespace
