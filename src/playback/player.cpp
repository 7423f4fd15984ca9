/*
 * Lets go of what the app holds: a running player process is terminated and released, an existing
 * video host window destroyed. Each optional is then emptied, so a repeated call does nothing.
 */
#include "playback/player.h"

// Placeholder until playback lands.
void launch_player(PlayerApp&, std::size_t) {}
void stop_player(PlayerApp& app) {
  if (app.player_process) platform::terminate_and_release(*app.player_process);
  app.player_process.reset();
}
void play_item(PlayerApp&, std::size_t) {}
void monitor_player(PlayerApp&) {}
void create_video_host(PlayerApp&, const platform::NativeWindow&) {}
void place_video_host(PlayerApp&, const PointRect&, float) {}
void destroy_video_host(PlayerApp& app) {
  if (app.video_host) platform::destroy_child_window(app.video_host->window);
  app.video_host.reset();
}
