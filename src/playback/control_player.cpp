// The player keys as the frame cycle sees them: they act only on a running player of ours.
#include "playback/player.h"

namespace orbe {

void pump_player_controls(PlayerApp& app) {
  if (app.player_process) pump_player_control(app.player_controls, app.now());
}

void control_player(PlayerApp& app, PlayerCommand command) {
  if (!app.player_process) return;
  run_player_command(app.player_controls, command, app.now());
}

bool player_controls_follow_up(const PlayerApp& app) {
  return app.player_process && player_control_follow_up(app.player_controls, app.now());
}

}  // namespace orbe
