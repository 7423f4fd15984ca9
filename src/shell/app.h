/*
 * Gathers in one record what the playlist, catalogue, playback and window code share, so their
 * functions can take a PlayerApp& and leave results for one another in its fields. Empty optionals
 * stand for the absence of a selection, a process, a window or an error. Selections are kept as
 * indices rather than pointers, so they mean something only together with the list they index.
 */
#pragma once
// The one application-state record. Owned by the run loop and touched only on the GUI thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue_store.h"
#include "catalogue/media.h"
#include "platform/process.h"
#include "playback/video_host.h"
#include "sources/load_outcome.h"
#include "sources/playlist_entry.h"

using Clock = std::chrono::steady_clock;

enum class AddTab { M3uTab, XtreamTab };
enum class M3uSourceKind { LocalFile, WebUrl };

// The defaulted equality compares both fields, so the same text with a different count is unequal.
struct CategoryCount {
  std::string text;
  std::size_t count = 0;
  friend bool operator==(const CategoryCount&, const CategoryCount&) = default;
};

struct PlayerApp {
  // ---- playlist sources
  std::vector<PlaylistEntry> playlists;
  // Start-up sets this to 0 only after finding the list non-empty.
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
  std::vector<MediaItem> items;
  CatalogueStore catalogue_store;  // the texts behind `items`
  std::vector<std::uint32_t> filtered_indices;
  // An entry of the filtered list, not a row position: with rows 4, 9, 12 and 9 selected, Down
  // stores 12.
  std::optional<std::size_t> selected_item;
  std::string search_text;
  std::string selected_category;
  std::vector<CategoryCount> categories;
  MediaKind current_kind = MediaKind::Channel;
  std::size_t channel_count = 0;
  std::size_t movie_count = 0;
  std::size_t series_count = 0;

  // ---- status
  std::string status_text = "Nenhuma lista selecionada.";

  // ---- playback
  std::optional<platform::ChildProcess> player_process;
  std::optional<VideoHost> video_host;
  // The last rectangle sent to the platform, in pixels; an equal one causes no further move.
  std::optional<HostRect> host_rect;
  std::optional<std::size_t> playing_item;
  std::uint32_t attempt = 1;
  std::optional<Clock::time_point> play_started_at;
  std::optional<std::string> player_error;

  // ---- shell
  bool full_screen = false;
  // Matters only in full screen, since the windowed layout draws the panel regardless.
  bool panel_shown = false;
  bool panel_pinned = false;
  std::optional<Clock::time_point> pointer_away_since;
  bool focus_search = false;

  // The monotonic clock every timing rule reads; tests replace it to step time by hand.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

  PlayerApp() = default;
  PlayerApp(const PlayerApp&) = delete;
  PlayerApp& operator=(const PlayerApp&) = delete;
  // Declaring the copy operations suppresses the implicit moves, so both are requested here.
  PlayerApp(PlayerApp&&) = default;
  PlayerApp& operator=(PlayerApp&&) = default;
};
