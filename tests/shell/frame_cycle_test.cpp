// The frame cycle through the headless driver: keyboard table, regions and their sizes.
#include <gtest/gtest.h>

#include "support/frame_driver.h"
#include "support/test_support.h"

namespace {

struct ShellTest : ::testing::Test {
  testing_support::TempDir home;
  testing_support::ScopedEnv xdg_config{"XDG_CONFIG_HOME", (home / "config").string()};
  testing_support::ScopedEnv xdg_data{"XDG_DATA_HOME", (home / "data").string()};
  testing_support::ScopedEnv home_env{"HOME", home.path().string()};
  FrameDriver driver;
  PlayerApp app;

  void SetUp() override { driver.frames(app, 2); }
};

TEST_F(ShellTest, StartsWindowedWithTheFourRegions) {
  EXPECT_TRUE(driver.window_rect("##top_panel"));
  EXPECT_TRUE(driver.window_rect("##status_panel"));
  auto left = driver.window_rect("##channel_panel");
  auto central = driver.window_rect("##central_panel");
  ASSERT_TRUE(left);
  ASSERT_TRUE(central);
  EXPECT_FLOAT_EQ(left->second.x - left->first.x, 390.0f);
  EXPECT_FLOAT_EQ(central->first.x, left->second.x);
  EXPECT_FLOAT_EQ(central->second.x, 1120.0f);
  EXPECT_TRUE(driver.has_label("Nenhuma lista selecionada."));
}

TEST_F(ShellTest, F11TwiceReturnsToWindowedMode) {
  driver.press(app, ImGuiKey_F11);
  EXPECT_TRUE(app.full_screen);
  EXPECT_FALSE(driver.window_rect("##top_panel"));
  EXPECT_FALSE(driver.window_rect("##status_panel"));
  driver.press(app, ImGuiKey_F11);
  EXPECT_FALSE(app.full_screen);
  EXPECT_EQ(driver.full_screen_commands, (std::vector<bool>{true, false}));
  EXPECT_TRUE(driver.window_rect("##top_panel"));
  EXPECT_TRUE(driver.window_rect("##channel_panel"));
}

}  // namespace
