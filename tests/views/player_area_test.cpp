// The player area: which view each playback state shows, its place in the central area, and the
// retry button.
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/process.h"
#include "views_fixture.h"

using namespace orbe;

namespace {

using namespace std::chrono_literals;
using views_test::kSmallPlaylist;

// Look-ups match the start of a window's name, so a label in a child window, whose name begins
// with its parent's, is found too.
constexpr const char* kCentral = "##central_panel";
constexpr const char* kIdle = "📺 Selecione um canal na lista para assistir.";
constexpr const char* kHint =
    "Dica: Pressione F11 para alternar Tela Cheia. No modo tela cheia, passe o mouse no canto superior esquerdo "
    "para ver os canais.";
constexpr const char* kFailure = "⚠  Falha na Reprodução";
constexpr const char* kRetry = "🔄 Tentar Novamente";

class PlayerAreaTest : public views_test::ViewsTest {
 protected:
  // A running child in place of the player, started now.
  void running_player() {
    // Sets the process without the launcher, so the error, attempt number and start instant stay
    // what the case says. The child only has to outlive the frames, which 30 s covers.
    platform::SpawnRequest request;
    request.program = "sleep";
    request.args = {"30"};
    request.stdin_mode = platform::StdinMode::Null;
    auto started = platform::spawn_process(request);
    ASSERT_TRUE(std::holds_alternative<platform::ChildProcess>(started));
    app.player_process = std::get<platform::ChildProcess>(started);
  }
};

TEST_F(PlayerAreaTest, EachPlaybackStateShowsItsView) {
  add_local("Pequena", kSmallPlaylist);
  struct Case {
    const char* what;
    bool process;
    // Counted back from the hand-stepped clock, so the limit can be hit exactly: 2000ms still
    // shows the connecting view, 2001ms counts as connected.
    std::optional<std::chrono::milliseconds> age;  // of the attempt; absent: no start instant
    std::optional<std::string> error;
    // Index into the five items of kSmallPlaylist: 0 is ESPN, 2 is GloboNews. 99 is past the end,
    // so the name stays empty and the view falls back to "Canal".
    std::optional<std::size_t> playing;
    std::uint32_t attempt;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  const std::string error = "Não foi possível conectar ao canal 'ESPN'.\n\nFalha após 3 tentativas.";
  const Case cases[] = {
      {"nothing played yet", false, std::nullopt, std::nullopt, std::nullopt, 1, {kIdle, kHint}, {kFailure, "spinner"}},
      {"failure with an item", false, 3000ms, error, 0, 3, {kFailure, error, kRetry}, {kIdle}},
      {"failure without an item", false, std::nullopt, error, std::nullopt, 3, {kFailure, error}, {kRetry, kIdle}},
      {"failure wins over a running player", true, 500ms, error, 0, 1, {kFailure, kRetry}, {"spinner"}},
      {"running, no start instant", true, std::nullopt, std::nullopt, 0, 1, {}, {kIdle, "spinner", kFailure}},
      {"connecting",
       true,
       1000ms,
       std::nullopt,
       2,
       2,
       {"spinner", "Conectando ao canal: GloboNews", "Tentativa 2 de 3..."},
       {kIdle}},
      {"connecting, exactly 2 s", true, 2000ms, std::nullopt, 0, 1, {"Conectando ao canal: ESPN"}, {}},
      {"connecting, unknown item", true, 100ms, std::nullopt, 99, 1, {"Conectando ao canal: Canal"}, {}},
      {"connected", true, 2001ms, std::nullopt, 0, 1, {}, {"spinner", "Conectando ao canal: ESPN", kIdle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one app: the last child is stopped before running_player overwrites its
    // handle, and the fields are set afterwards so that none carries over.
    stop_player(app);
    if (c.process) running_player();
    app.play_started_at.reset();
    if (c.age) app.play_started_at = clock_now - *c.age;
    app.player_error = c.error;
    app.playing_item = c.playing;
    // As a start copies it.
    app.playing_name = c.playing && *c.playing < app.catalogue.items().size()
                           ? std::string(app.catalogue.items()[*c.playing].name())
                           : std::string();
    app.attempt = c.attempt;
    driver.frame(app);
    for (const auto& text : c.shown) EXPECT_TRUE(find_in(kCentral, text)) << text;
    for (const auto& text : c.hidden) EXPECT_FALSE(find_in(kCentral, text)) << text;
  }
}

TEST_F(PlayerAreaTest, ViewsAreCentredInTheCentralArea) {
  driver.frames(app, 2);
  const auto central = driver.window_rect(kCentral);
  const RecordedItem* title = find_in(kCentral, kIdle);
  const RecordedItem* hint = find_in(kCentral, kHint);
  ASSERT_TRUE(central && title && hint);
  const float middle_x = (central->first.x + central->second.x) * 0.5f;
  const float middle_y = (central->first.y + central->second.y) * 0.5f;
  EXPECT_NEAR((title->min.x + title->max.x) * 0.5f, middle_x, 2.0f);
  // Title and hint are centred as one block: with the title starting at 280 and the hint ending at
  // 340, the middle is 310.
  EXPECT_NEAR((title->min.y + hint->max.y) * 0.5f, middle_y, 2.0f);
  // Needs its own check: in the wrong order, a title starting at 320 and a hint ending at 300
  // would give that same middle.
  EXPECT_LT(title->max.y, hint->min.y);
  // The long hint wraps inside the area instead of running past its edges.
  EXPECT_GE(hint->min.x, central->first.x + 8.0f);
  EXPECT_LE(hint->max.x, central->second.x - 8.0f);
}

TEST_F(PlayerAreaTest, RetryStartsAFreshSeriesOfAttempts) {
  // exec puts sleep in the shell's place, so the process the app holds is the sleeping one, still
  // alive when checked.
  install_player("exec sleep 30");
  add_local("Pequena", kSmallPlaylist);
  // SporTV, with the third attempt of three failed and no process left.
  app.playing_item = 1;
  app.attempt = 3;
  app.player_error = "Falhou.";
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kCentral, kRetry));
  EXPECT_FALSE(app.player_error);
  EXPECT_EQ(app.attempt, 1u);
  EXPECT_TRUE(app.player_process);
  // Nothing moves clock_now after the click, so the new attempt stays inside the 2 s of the
  // connecting view.
  EXPECT_TRUE(find_in(kCentral, "Conectando ao canal: SporTV"));
  EXPECT_TRUE(find_in(kCentral, "Tentativa 1 de 3..."));
}

}  // namespace
