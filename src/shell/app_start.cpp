#include "catalogue/catalogue.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "playback/player.h"
#include "shell/frame.h"
#include "sources/jobs.h"
#include "sources/registry.h"
#include "ui/style.h"

namespace orbe {

std::unique_ptr<PlayerApp> create_app() {
  apply_visual_style();
  auto app = std::make_unique<PlayerApp>();
  RegistryOpening opening = open_registry(true);
  app->playlists = std::move(opening.entries);
  if (!app->playlists.empty()) {
    // Synchronous, before the first frame; nothing is downloaded at start-up.
    app->selected_playlist = 0;
    const PlaylistEntry& first = app->playlists.front();
    load_playlist_file(*app, platform::text_to_path(first.path), first.url);
  }
  // What start-up found wrong with the user's files comes first on the status line.
  if (!opening.notice.empty()) app->status_text = "⚠ " + opening.notice + " | " + app->status_text;
  return app;
}

void shutdown(PlayerApp& app) {
  stop_player(app);
  destroy_video_host(app);
  // Running jobs are stopped: their curl ended, their temporary files removed, their outcomes
  // dropped. Then every child we terminated is waited for, so none outlives us.
  app.job_receiver.reset();
  stop_playlist_jobs();
  platform::finish_terminations();
}

}  // namespace orbe
