#include "sources/jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/background.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "sources/cache.h"
#include "sources/registry.h"

namespace orbe {

// One job's channel: room for exactly one outcome. The job thread and the receiver share it; when
// the receiver has been dropped the outcome is written into a channel nobody reads and is freed
// with it.
struct JobChannel {
  std::mutex mutex;
  std::optional<LoadOutcome> outcome;
  FetchProgress progress;  // the download's bytes so far, and the request to stop it
};

namespace {

// The jobs still running, so that shutdown can stop them and wait for them.
struct RunningJobs {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::shared_ptr<JobChannel>> channels;
  FetchLimits limits;
};
RunningJobs& running_jobs() {
  // Never destroyed: a job thread still running when the program ends may still reach it.
  static RunningJobs* const jobs = new RunningJobs;
  return *jobs;
}

FetchLimits current_limits() {
  RunningJobs& jobs = running_jobs();
  std::lock_guard lock(jobs.mutex);
  return jobs.limits;
}

// The progress of the job running on this thread, for the fetch it makes.
thread_local FetchProgress* t_progress = nullptr;

FetchResult fetch(const std::string& address, const std::filesystem::path& destination) {
  return fetch_playlist(address, destination, t_progress, current_limits());
}

LoadOutcome remote_list_job(const std::string& address, const std::string& name, const char* prefix,
                            const std::string& failure_prefix) {
  const std::filesystem::path destination = cache_folder() / cache_file_name(prefix, address);
  FetchResult result = fetch(address, destination);
  if (auto* failed = std::get_if<Failed>(&result)) return Failed{failure_prefix + failed->message};
  return Loaded{name, destination, address};
}

LoadOutcome run_job(const PlaylistJob& job) {
  try {
    return std::visit(
        [](const auto& j) -> LoadOutcome {
          using Job = std::decay_t<decltype(j)>;
          if constexpr (std::is_same_v<Job, WebListJob>)
            return web_list_job(j);
          else if constexpr (std::is_same_v<Job, XtreamJob>)
            return xtream_job(j);
          else
            return refresh_job(j);
        },
        job);
  } catch (const std::exception&) {
    // Out of memory or the like: the job still answers, so the window does not wait for ever.
    return Failed{kDownloadFailedMessage};
  }
}

void send(JobChannel& channel, LoadOutcome outcome) {
  {
    std::lock_guard lock(channel.mutex);
    channel.outcome = std::move(outcome);
  }
  platform::wake_frame_loop();
}

void job_ended(const std::shared_ptr<JobChannel>& channel) {
  RunningJobs& jobs = running_jobs();
  std::lock_guard lock(jobs.mutex);
  std::erase(jobs.channels, channel);
  jobs.ended.notify_all();
}

// The whole life of a job's thread: run, answer, leave the list of running jobs.
void job_thread(const std::shared_ptr<JobChannel>& channel, const PlaylistJob& job) {
  t_progress = &channel->progress;
  LoadOutcome outcome = run_job(job);
  t_progress = nullptr;
  send(*channel, std::move(outcome));
  job_ended(channel);
}

}  // namespace

LoadOutcome web_list_job(const WebListJob& job) { return remote_list_job(job.address, job.name, "web_", ""); }

LoadOutcome xtream_job(const XtreamJob& job) {
  return remote_list_job(job.address, job.name, "xtream_", "Falha ao conectar no Xtream: ");
}

LoadOutcome refresh_job(const RefreshJob& job) {
  // The stored path, not a recomputed one: a renamed entry keeps its file, a list outside the
  // cache is refreshed in place.
  const std::filesystem::path destination = platform::text_to_path(job.path);
  FetchResult result = fetch(job.url, destination);
  if (auto* failed = std::get_if<Failed>(&result)) return Failed{"Falha ao atualizar lista: " + failed->message};
  return Loaded{job.name, destination, job.url};
}

void start_playlist_job(PlayerApp& app, PlaylistJob job) {
  app.playlist_busy = true;
  // A refresh reports on the status line; the add-playlist window's error stays as it is.
  if (!std::holds_alternative<RefreshJob>(job)) app.add_error.reset();

  auto channel = std::make_shared<JobChannel>();
  // The earlier job, if any, runs on, but nothing will read its outcome.
  const bool refresh = std::holds_alternative<RefreshJob>(job);
  app.job_receiver = JobReceiver{channel, refresh, refresh ? app.status_text : std::string()};
  {
    RunningJobs& jobs = running_jobs();
    std::lock_guard lock(jobs.mutex);
    jobs.channels.push_back(channel);
  }
  const auto not_started = platform::start_background([channel, job = std::move(job)] { job_thread(channel, job); });
  if (not_started) {
    send(*channel, Failed{"Falha ao iniciar o download: " + *not_started});
    job_ended(channel);
  }
}

void poll_playlist_job(PlayerApp& app) {
  if (!app.job_receiver || !app.job_receiver->channel) return;
  std::optional<LoadOutcome> outcome;
  {
    JobChannel& channel = *app.job_receiver->channel;
    std::lock_guard lock(channel.mutex);
    outcome.swap(channel.outcome);
  }
  if (!outcome) {
    if (app.job_receiver->refresh) {
      if (const auto progress = playlist_job_progress(app))
        app.status_text = app.job_receiver->status + progress_suffix(*progress);
    }
    return;
  }
  // One message per job: the receiver is done with.
  const bool refresh = app.job_receiver->refresh;
  app.job_receiver.reset();
  app.playlist_busy = false;
  if (auto* loaded = std::get_if<Loaded>(&*outcome)) {
    // A refused addition keeps the window open with its reason.
    if (add_or_update_playlist(app, std::move(loaded->name), std::move(loaded->path), std::move(loaded->url)))
      app.show_add_window = false;
  } else if (refresh) {
    // Started from the top bar, so told on the status line, which would otherwise keep saying
    // that the list is being synchronised. A failed download never touches the file.
    app.status_text = std::get<Failed>(*outcome).message + " A cópia anterior da lista foi mantida.";
  } else {
    app.add_error = std::move(std::get<Failed>(*outcome).message);
  }
}

void cancel_playlist_job(PlayerApp& app) {
  if (!app.job_receiver) return;
  const bool refresh = app.job_receiver->refresh;
  if (app.job_receiver->channel) app.job_receiver->channel->progress.cancel_requested = true;
  app.job_receiver.reset();
  app.playlist_busy = false;
  if (refresh)
    app.status_text = "Atualização cancelada. A cópia anterior da lista foi mantida.";
  else
    app.add_error = kCancelledMessage;
}

std::optional<JobProgress> playlist_job_progress(const PlayerApp& app) {
  if (!app.job_receiver || !app.job_receiver->channel) return std::nullopt;
  const FetchProgress& progress = app.job_receiver->channel->progress;
  if (!progress.downloading) return std::nullopt;
  return JobProgress{progress.received, progress.bytes_per_second};
}

std::string progress_suffix(const JobProgress& progress) {
  return " " + byte_size_text(progress.received) + " (" + byte_size_text(progress.bytes_per_second) + "/s)";
}

void stop_playlist_jobs(std::chrono::milliseconds bound) {
  RunningJobs& jobs = running_jobs();
  std::unique_lock lock(jobs.mutex);
  for (const auto& channel : jobs.channels) channel->progress.cancel_requested = true;
  jobs.ended.wait_for(lock, bound, [&] { return jobs.channels.empty(); });
}

void set_fetch_limits(const FetchLimits& limits) {
  RunningJobs& jobs = running_jobs();
  std::lock_guard lock(jobs.mutex);
  jobs.limits = limits;
}

}  // namespace orbe
