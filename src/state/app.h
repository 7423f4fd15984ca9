#pragma once
// The one application-state record. Owned by the run loop and touched only on the GUI thread.
// It sits below the catalogue, sources, playback and everything of the GUI: it holds their plain
// records and includes no GUI, window or process header (platform/process.h is a plain record
// header that pulls in no system header).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "state/catalogue.h"
#include "state/clock.h"
#include "state/load_outcome.h"
#include "state/media.h"
#include "state/player_controls.h"
#include "state/playlist_entry.h"
#include "state/video_host.h"

namespace orbe {

enum class AddTab { M3uTab, XtreamTab };
enum class M3uSourceKind { LocalFile, WebUrl };

struct PlayerApp {
  // ---- playlist sources
  std::vector<PlaylistEntry> playlists;
  std::optional<std::size_t> selected_playlist;
  bool renaming_playlist = false;
  std::string rename_buffer;
  bool show_add_window = false;
  std::string add_name;
  std::string m3u_url;
  std::string xtream_full_url;
  std::string xtream_host;
  std::string xtream_user;
  std::string xtream_password;
  std::optional<std::filesystem::path> chosen_file;
  AddTab add_tab = AddTab::M3uTab;
  M3uSourceKind m3u_source_kind = M3uSourceKind::LocalFile;
  bool xtream_full_url_mode = false;
  std::optional<std::string> add_error;
  bool playlist_busy = false;
  std::optional<JobReceiver> job_receiver;

  // ---- catalogue
  Catalogue catalogue;
  std::optional<std::size_t> selected_item;
  // The search field's text; rebuild_filter applies it to the catalogue.
  std::string search_text;
  // Set by whatever changes the listed rows (a search edit, a tab, a category, another list):
  // the item list then starts again at its first row.
  bool list_changed = false;
  // Set when the keyboard moved the highlight to this position of the listed rows: the item list
  // scrolls it into full view.
  std::optional<std::size_t> reveal_row;

  // ---- status
  std::string status_text = "Nenhuma lista selecionada.";

  // ---- playback
  std::optional<platform::ChildProcess> player_process;
  std::optional<VideoHost> video_host;
  std::optional<HostRect> host_rect;
  // The playing entry's place in `items`; absent once another list (or a new load of this one)
  // replaced the items, since the index then means another entry.
  std::optional<std::size_t> playing_item;
  // What is playing, copied when it started, so the status, the player area and the next
  // attempt stay with it whatever list is loaded meanwhile.
  std::string playing_name;
  std::string playing_url;
  std::uint32_t attempt = 1;
  std::optional<Clock::time_point> play_started_at;
  std::optional<std::string> player_error;
  PlayerControls player_controls;  // mpv's IPC connection, and the volume and mute chosen in this run

  // ---- shell
  bool full_screen = false;
  bool panel_shown = false;
  bool panel_pinned = false;
  std::optional<Clock::time_point> pointer_away_since;
  bool focus_search = false;

  // The monotonic clock every timing rule reads; tests replace it to step time by hand.
  ClockSource now = [] { return Clock::now(); };

  PlayerApp() = default;
  PlayerApp(const PlayerApp&) = delete;
  PlayerApp& operator=(const PlayerApp&) = delete;
  PlayerApp(PlayerApp&&) = default;
  PlayerApp& operator=(PlayerApp&&) = default;
};

}  // namespace orbe
