// The attempts of one playback and the per-frame monitor.
#include <string>
#include <variant>

#include "playback/internal.h"
#include "playback/player.h"

namespace orbe {

namespace {

std::string playing_name(const PlayerApp& app) { return app.playing_name.empty() ? "Canal" : app.playing_name; }

void give_up(PlayerApp& app) {
  const std::string name = playing_name(app);
  app.player_error = "Não foi possível conectar ao canal '" + name + "'.\n\nFalha após " +
                     std::to_string(kMaxAttempts) + " tentativas.\nO link expirou ou o servidor está offline.";
  app.status_text = "❌ Erro: Falha de conexão em '" + name + "' após " + std::to_string(kMaxAttempts) + " tentativas.";
}

}  // namespace

std::optional<float> seconds_since_launch(const PlayerApp& app) {
  if (!app.play_started_at) return std::nullopt;
  const auto elapsed = app.now() - *app.play_started_at;
  if (elapsed.count() <= 0) return 0.0f;
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  const auto whole = nanos / 1'000'000'000;
  const auto rest = nanos % 1'000'000'000;
  return static_cast<float>(whole) + static_cast<float>(rest) / 1e9f;
}

void play_item(PlayerApp& app, std::size_t index) {
  if (index >= app.catalogue.items().size()) return;
  app.selected_item = index;
  app.playing_item = index;
  app.playing_name = app.catalogue.items()[index].name();
  app.playing_url = app.catalogue.items()[index].url();
  app.attempt = 1;
  app.player_error.reset();
  launch_player(app, index);
}

void monitor_player(PlayerApp& app) {
  if (!app.player_process) return;
  const platform::PollResult state = platform::poll_process(*app.player_process);

  if (const auto* failed = std::get_if<platform::PollFailed>(&state)) {
    // The process is kept and asked again in the next frame.
    app.player_error = "Erro ao monitorar player: " + failed->description;
    return;
  }

  if (std::holds_alternative<platform::Exited>(state)) {
    // Any end counts as a failed attempt, a normal end of the stream included.
    platform::release_process(*app.player_process);
    app.player_process.reset();
    forget_player_exit();
    end_player_control(app.player_controls);
    set_video_visible(app, false);
    if (app.attempt >= kMaxAttempts) {
      give_up(app);
      return;
    }
    ++app.attempt;
    launch_playing(app);
    return;
  }

  const auto age = seconds_since_launch(app);
  if (!age || *age <= kConnectedAfterSeconds) return;
  app.player_error.reset();
  if (!app.show_add_window) set_video_visible(app, true);
  app.status_text = "▶ Reproduzindo: " + playing_name(app);
  // The latest player key's message stays beside it (the same text mpv shows in the video).
  if (app.player_controls.feedback) app.status_text += " — " + *app.player_controls.feedback;
}

}  // namespace orbe
