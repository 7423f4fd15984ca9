#pragma once
// Background playlist jobs: one background thread per download, one LoadOutcome back.
#include <string>
#include <variant>

#include "state/app.h"

namespace orbe {

struct WebListJob {
  std::string address;
  std::string name;
};
struct XtreamJob {
  std::string address;
  std::string name;
};
struct RefreshJob {
  std::string name;
  std::string path;
  std::string url;
};
using PlaylistJob = std::variant<WebListJob, XtreamJob, RefreshJob>;

// The job bodies, run on the job's thread.
LoadOutcome web_list_job(const WebListJob& job);
LoadOutcome xtream_job(const XtreamJob& job);
LoadOutcome refresh_job(const RefreshJob& job);

// GUI thread: starts a job; only its outcome will be received.
void start_playlist_job(PlayerApp& app, PlaylistJob job);
// GUI thread, once per frame: applies the current job's outcome when it has arrived.
void poll_playlist_job(PlayerApp& app);
// A job's thread wakes the frame loop (platform::wake_frame_loop) once its outcome was sent, so
// that the frame sees it.

}  // namespace orbe
