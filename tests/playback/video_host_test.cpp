// The video host's geometry and visibility rules, on a host that is no system window.
#include <cmath>
#include <limits>

#include "playback_fixture.h"

using namespace orbe;

namespace playback_test {
namespace {

// Checks that an area in points becomes a whole-pixel rectangle, and that placing the host records
// this rectangle while deciding separately whether the video shows. The long placement test takes
// one app object through a series of states, so each step builds on the player, clock and flags
// left by the step before. Elapsed time comes from an injected clock, which lets the tests stand
// exactly on a time limit.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(PixelRect, ScalesTruncatesAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    PointRect points;
    float factor;
    HostRect pixels;
  };
  // Position and size are converted separately, each clamped to the 32-bit range, and NaN becomes
  // 0. In the 1e10 row the width is 1e10 - 1e10 = 0, while the height of 2e10 clamps to kMax.
  const std::vector<Case> cases{
      {{398, 60, 1112, 650}, 1.0f, {398, 60, 714, 590}},
      {{100, 40, 700, 440}, 1.5f, {150, 60, 900, 600}},  // 600 points at 150 % are 900 pixels
      // The size comes from the difference: 1.5 * 1.0, not 2.25 - 0.75 truncated apart.
      {{0.5f, 0.5f, 1.5f, 1.5f}, 1.5f, {0, 0, 1, 1}},
      {{10.99f, 20.99f, 30.5f, 40.5f}, 1.0f, {10, 20, 19, 19}},
      {{-1.7f, -0.5f, 5, 5}, 1.0f, {-1, 0, 6, 5}},  // toward zero, also below it
      {{1e10f, -1e10f, 1e10f, 1e10f}, 1.0f, {kMax, kMin, 0, kMax}},
      {{nan, 0, 10, nan}, 1.0f, {0, 0, 0, 0}},
      {{0, 0, inf, 10}, 1.0f, {0, 0, kMax, 10}},
      {{0, 0, 100, 100}, nan, {0, 0, 0, 0}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(pixel_rect(cases[i].points, cases[i].factor), cases[i].pixels) << "case " << i;
}

struct PlacementTest : PlaybackTest {
  const PointRect area{398, 60, 1112, 650};
  // The same area at factor 1.0: 1112 - 398 = 714 wide and 650 - 60 = 590 high.
  const HostRect area_pixels{398, 60, 714, 590};
  // Placement looks only at whether a player is there; this one is no process.
  void pretend_player_runs() { app.player_process = platform::ChildProcess{}; }
};

TEST_F(PlacementTest, FollowsTheAreaButShowsOnlyAConnectedPlayer) {
  place_video_host(app, area, 1.0f);
  EXPECT_FALSE(app.host_rect) << "no window, nothing to place";

  fake_video_host(5);
  place_video_host(app, area, 1.0f);
  EXPECT_EQ(app.host_rect, area_pixels);
  EXPECT_FALSE(video_shown()) << "no player";

  pretend_player_runs();
  app.play_started_at = clock;
  // Exactly 2000 ms after the start still counts as connecting, so the limit itself is on the
  // hidden side.
  advance(std::chrono::milliseconds(2000));
  place_video_host(app, area, 1.0f);
  EXPECT_FALSE(video_shown()) << "connecting";

  // At the next placement 2500 ms have passed, so the error alone keeps the video hidden.
  app.player_error = "Erro ao monitorar player: x";
  advance(std::chrono::milliseconds(500));
  place_video_host(app, area, 1.0f);
  EXPECT_FALSE(video_shown()) << "an error is shown instead";

  app.player_error.reset();
  const PointRect wider{300, 0, 1600, 1000};
  place_video_host(app, wider, 1.25f);
  EXPECT_TRUE(video_shown());
  // 300 * 1.25 = 375, (1600 - 300) * 1.25 = 1625 and 1000 * 1.25 = 1250.
  EXPECT_EQ(app.host_rect, (HostRect{375, 0, 1625, 1250}));

  // While the add-playlist window is open the video is hidden and the rectangle stays.
  app.show_add_window = true;
  place_video_host(app, area, 1.0f);
  EXPECT_FALSE(video_shown());
  EXPECT_EQ(app.host_rect, (HostRect{375, 0, 1625, 1250}));

  app.show_add_window = false;
  place_video_host(app, area, 1.0f);
  EXPECT_TRUE(video_shown());
  EXPECT_EQ(app.host_rect, area_pixels);
  app.player_process.reset();
}

// With no start instant there is no connecting time to wait out, so a player being there is
// enough.
TEST_F(PlacementTest, APlayerWithoutAStartInstantIsShown) {
  fake_video_host(5);
  pretend_player_runs();
  place_video_host(app, area, 1.0f);
  EXPECT_TRUE(video_shown());
  app.player_process.reset();
}

TEST_F(PlacementTest, CreationNeedsAWindowOfThisPlatform) {
  create_video_host(app, platform::NativeWindow{});
  EXPECT_FALSE(app.video_host);
#ifdef _WIN32
  // The handle is not zero, so the foreign window kind is what must cause the refusal.
  create_video_host(app, platform::NativeWindow{platform::NativeWindowKind::X11, 42, nullptr});
#else
  create_video_host(app, platform::NativeWindow{platform::NativeWindowKind::Win32, 42, nullptr});
#endif
  EXPECT_FALSE(app.video_host);
}

TEST(SecondsSinceLaunch, StepsWithTheInjectedClock) {
  PlayerApp app;
  Clock::time_point t = Clock::time_point{} + std::chrono::hours(5);
  // The lambda captures t by reference, so each later change to t moves the app's clock.
  app.now = [&] { return t; };
  EXPECT_FALSE(seconds_since_launch(app));
  app.play_started_at = t;
  t += std::chrono::milliseconds(2001);
  EXPECT_FLOAT_EQ(*seconds_since_launch(app), 2.001f);
  // One second before the start must give 0, not -1.
  t = *app.play_started_at - std::chrono::seconds(1);  // a clock that went backwards
  EXPECT_EQ(*seconds_since_launch(app), 0.0f);
}

}  // namespace
}  // namespace playback_test
