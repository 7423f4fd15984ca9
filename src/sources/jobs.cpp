#include "sources/jobs.h"

#include <exception>
#include <mutex>
#include <utility>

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
};

namespace {

LoadOutcome remote_list_job(const std::string& address, const std::string& name, const char* prefix,
                            const std::string& failure_prefix) {
  const std::filesystem::path destination = cache_folder() / cache_file_name(prefix, address);
  FetchResult result = fetch_playlist(address, destination);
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

}  // namespace

LoadOutcome web_list_job(const WebListJob& job) { return remote_list_job(job.address, job.name, "web_", ""); }

LoadOutcome xtream_job(const XtreamJob& job) {
  return remote_list_job(job.address, job.name, "xtream_", "Falha ao conectar no Xtream: ");
}

LoadOutcome refresh_job(const RefreshJob& job) {
  // The stored path, not a recomputed one: a renamed entry keeps its file, a list outside the
  // cache is refreshed in place.
  const std::filesystem::path destination = platform::text_to_path(job.path);
  FetchResult result = fetch_playlist(job.url, destination);
  if (auto* failed = std::get_if<Failed>(&result)) return Failed{"Falha ao atualizar lista: " + failed->message};
  return Loaded{job.name, destination, job.url};
}

void start_playlist_job(PlayerApp& app, PlaylistJob job) {
  app.playlist_busy = true;
  // A refresh reports on the status line; the add-playlist window's error stays as it is.
  if (!std::holds_alternative<RefreshJob>(job)) app.add_error.reset();

  auto channel = std::make_shared<JobChannel>();
  // The earlier job, if any, runs on, but nothing will read its outcome.
  app.job_receiver = JobReceiver{channel};
  const auto not_started =
      platform::start_background([channel, job = std::move(job)] { send(*channel, run_job(job)); });
  if (not_started) send(*channel, Failed{"Falha ao iniciar o download: " + *not_started});
}

void poll_playlist_job(PlayerApp& app) {
  if (!app.job_receiver || !app.job_receiver->channel) return;
  std::optional<LoadOutcome> outcome;
  {
    JobChannel& channel = *app.job_receiver->channel;
    std::lock_guard lock(channel.mutex);
    outcome.swap(channel.outcome);
  }
  if (!outcome) return;
  // One message per job: the receiver is done with.
  app.job_receiver.reset();
  app.playlist_busy = false;
  if (auto* loaded = std::get_if<Loaded>(&*outcome)) {
    // A refused addition keeps the window open with its reason.
    if (add_or_update_playlist(app, std::move(loaded->name), std::move(loaded->path), std::move(loaded->url)))
      app.show_add_window = false;
  } else {
    app.add_error = std::move(std::get<Failed>(*outcome).message);
  }
}

}  // namespace orbe
