#pragma once
// Background playlist jobs: one background thread per download, one LoadOutcome back.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "sources/cache.h"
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
// GUI thread, once per frame: applies the current job's outcome when it has arrived; while a
// refresh runs, keeps its status line showing the bytes received.
void poll_playlist_job(PlayerApp& app);
// A job's thread wakes the frame loop (platform::wake_frame_loop) once its outcome was sent, so
// that the frame sees it.

// GUI thread: stops the current job. Its curl is ended and its temporary file removed on the job's
// thread; the list it would have replaced stays as it is, and its outcome is never applied.
void cancel_playlist_job(PlayerApp& app);

// What the current job has received so far, once its transfer has begun.
struct JobProgress {
  std::uint64_t received = 0;
  std::uint64_t bytes_per_second = 0;
};
std::optional<JobProgress> playlist_job_progress(const PlayerApp& app);
// " 123,4 MB (8,2 MB/s)": the bytes received and the rate, to follow a busy text.
std::string progress_suffix(const JobProgress& progress);

// Shutdown: asks every job still running (current or superseded) to stop, and waits, at most
// `bound`, until each has ended its curl and removed its temporary file.
inline constexpr std::chrono::milliseconds kJobStopBound{5000};
void stop_playlist_jobs(std::chrono::milliseconds bound = kJobStopBound);

// The limits every job's download runs under (the defaults unless a test shortens them).
void set_fetch_limits(const FetchLimits& limits);

}  // namespace orbe
