#include "sources/jobs.h"

// Placeholder until the jobs land.
LoadOutcome web_list_job(const WebListJob&) { return Failed{"indisponível"}; }
LoadOutcome xtream_job(const XtreamJob&) { return Failed{"indisponível"}; }
LoadOutcome refresh_job(const RefreshJob&) { return Failed{"indisponível"}; }
void start_playlist_job(PlayerApp&, PlaylistJob) {}
void poll_playlist_job(PlayerApp&) {}
void set_job_wake_hook(void (*)()) {}
