// Starting mpv for one attempt: discovery, the command line, the process.
#include "playback/launcher.h"

#include <string>
#include <system_error>
#include <variant>

#include "platform/folders.h"
#include "platform/process.h"
#include "playback/internal.h"
#include "playback/player.h"
#include "state/user_agent.h"
#include "text/unicode_text.h"

namespace orbe {

namespace {

#ifdef _WIN32
constexpr const char* kPlayerFile = "mpv.exe";
constexpr const char* kChocolateyPlayer = "C:\\ProgramData\\chocolatey\\lib\\mpvio.install\\tools\\mpv.exe";
#else
constexpr const char* kPlayerFile = "mpv";
#endif

// Something is there when its metadata can be read.
bool exists_at(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

std::string format_title(std::string_view name) { return "--title=Orbe - " + std::string(name); }

}  // namespace

PlayerSearch current_player_search() {
  PlayerSearch search;
  if (auto exe = platform::executable_path(); exe && exe->has_parent_path()) search.program_folder = exe->parent_path();
  search.local_data_folder = platform::local_data_folder();
  return search;
}

std::vector<std::filesystem::path> player_candidates(const PlayerSearch& search) {
  std::vector<std::filesystem::path> candidates;
  if (search.program_folder) {
    candidates.push_back(*search.program_folder / "bin" / kPlayerFile);
    candidates.push_back(*search.program_folder / kPlayerFile);
  }
  if (search.local_data_folder) candidates.push_back(*search.local_data_folder / "Orbe" / "bin" / kPlayerFile);
#ifdef _WIN32
  candidates.emplace_back(kChocolateyPlayer);
#endif
  return candidates;
}

std::string find_player(const PlayerSearch& search) {
  for (const auto& candidate : player_candidates(search))
    if (exists_at(candidate)) return platform::path_to_text(candidate);
  return kPlayerFile;
}

std::vector<std::string> player_arguments(std::string_view name, std::optional<std::int64_t> window_id) {
  std::vector<std::string> args{
      // The stream address is read from standard input (player_input), never from the command
      // line, which every local user can read in the process list; it may carry an Xtream
      // user name and password.
      "--playlist=-",
      format_title(name),
      "--hwdec=auto",
      "--no-border",
      std::string("--user-agent=") + kUserAgent,
      "--network-timeout=6",
      window_id ? "--wid=" + std::to_string(*window_id) : std::string("--force-window=immediate"),
      // Keys always reach our window (F11, Escape, Tab, Ctrl+F), also with the pointer over the
      // video on X11; the mouse stays with mpv, whose on-screen controls keep pause, seek and volume.
      "--input-vo-keyboard=no",
  };
  return args;
}

std::string player_input(std::string_view url) { return std::string(url) + "\n"; }

bool reads_as_option(std::string_view url) { return unicode::trim(url).starts_with('-'); }

void stop_player(PlayerApp& app) {
  std::optional<platform::ChildProcess> process = std::move(app.player_process);
  app.player_process.reset();
  end_player_control(app.player_controls);
  if (!process) return;
  forget_player_exit();
  platform::terminate_and_release(*process);
}

namespace {

struct StreamEntry {
  std::string_view name;
  std::string_view url;
};

void start_player(PlayerApp& app, const StreamEntry& item) {
  app.status_text = "Conectando ao canal '" + std::string(item.name) + "' (Tentativa " + std::to_string(app.attempt) +
                    " de " + std::to_string(kMaxAttempts) + ")...";
  app.play_started_at = app.now();

  std::optional<std::int64_t> window_id;
  if (app.video_host) {
    set_video_visible(app, false);  // shown again once the attempt counts as connected
    window_id = platform::child_window_id(app.video_host->window);
  }

  platform::SpawnRequest request;
  request.program = find_player(current_player_search());
  // The one-entry playlist on standard input; also keeps mpv off the terminal, as a Windows GUI
  // program has no console.
  request.stdin_mode = platform::StdinMode::Data;

  std::variant<platform::ChildProcess, std::string> started;
  if (reads_as_option(item.url)) {
    // mpv would read it as an option (also from a playlist line, after trimming): refused.
    started = std::string(kOptionLikeAddressMessage);
  } else {
    request.args = player_arguments(item.name, window_id);
    request.stdin_data = player_input(item.url);
    // The control connection's address, and the volume and mute chosen so far in this run.
    for (auto& option : begin_player_control(app.player_controls)) request.args.push_back(std::move(option));
    started = platform::spawn_process(request);
  }

  if (auto* description = std::get_if<std::string>(&started)) {
    end_player_control(app.player_controls);
    app.player_error = "Erro ao iniciar player: " + *description;
    app.status_text = "Erro: " + *description;
    return;
  }
  app.player_process = std::get<platform::ChildProcess>(started);
  watch_player_exit(*app.player_process);
}

}  // namespace

void launch_player(PlayerApp& app, std::size_t index) {
  stop_player(app);
  if (index >= app.catalogue.items().size()) return;
  const MediaItem& item = app.catalogue.items()[index];
  start_player(app, StreamEntry{item.name(), item.url()});
}

void launch_playing(PlayerApp& app) {
  stop_player(app);
  if (app.playing_url.empty()) return;
  start_player(app, StreamEntry{app.playing_name, app.playing_url});
}

}  // namespace orbe
