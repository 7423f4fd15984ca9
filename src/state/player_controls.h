#pragma once
// The player keys' part of the application state: the connection to the running mpv's JSON IPC,
// what the player reported about itself on it, and what carries over to the next player.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_stream.h"

namespace orbe {

struct PlayerTrack {
  std::int64_t id = 0;
  std::string language;  // as the file names it ("por", "en", ...), may be empty
  std::string title;
  bool selected = false;
};

// What the player said about itself on this connection, and nothing else; absent until it did.
struct ReportedPlayerState {
  std::optional<bool> pause;
  std::optional<double> volume;
  std::optional<bool> mute;
  std::optional<bool> seekable;
  std::optional<std::vector<PlayerTrack>> audio_tracks;
  std::optional<std::vector<PlayerTrack>> subtitle_tracks;
};

// A change we asked for and the player has not shown yet. It stands in for the reported value,
// so that keys pressed in quick succession each count, until the player has answered the request
// and then reported that property again (or refused the change).
template <typename T>
struct PendingChange {
  T value{};
  std::uint64_t request = 0;
  bool answered = false;
};

struct ControlTimings {
  std::chrono::milliseconds retry_connect{100};  // between tries while the player is not serving yet
  std::chrono::milliseconds follow_up{1000};     // frames are drawn this long after a command is sent
};

// The connection to one player process.
struct ControlConnection {
  std::string address;
  std::optional<platform::LocalStream> stream;
  std::optional<std::chrono::steady_clock::time_point> next_try;  // nothing: try at once
  std::string inbox;                                              // received, not yet a whole line
  std::string outbox;                                             // written, not yet taken by the stream
  std::uint64_t next_request = 1;
  std::optional<std::chrono::steady_clock::time_point> last_sent;
  ReportedPlayerState reported;
  std::optional<PendingChange<bool>> pause;
  std::optional<PendingChange<int>> volume;
  std::optional<PendingChange<bool>> mute;
  std::optional<PendingChange<std::int64_t>> audio_track;     // a track id
  std::optional<PendingChange<std::int64_t>> subtitle_track;  // a track id, 0 for none
};

struct PlayerControls {
  std::optional<ControlConnection> connection;  // present while a player process is ours
  unsigned long long launches = 0;              // makes every player's address a new one
  // Chosen with the keys in this run; the next player starts with them.
  std::optional<int> volume;
  std::optional<bool> mute;
  // The latest key's message, as the player shows it; cleared at every launch.
  std::optional<std::string> feedback;
  ControlTimings timings;
};

}  // namespace orbe
