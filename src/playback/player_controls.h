#pragma once
// Controlling the running mpv through its JSON IPC: the connection (made and remade without ever
// waiting), what the player reports about itself, and the commands of the player keys.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/player_controls.h"

namespace orbe {

enum class PlayerCommand {
  TogglePause,
  SeekBackward,
  SeekForward,
  VolumeDown,
  VolumeUp,
  ToggleMute,
  NextAudioTrack,
  NextSubtitleTrack,
};

inline constexpr int kVolumeStep = 5;
inline constexpr int kMaxVolume = 130;
inline constexpr int kSeekSeconds = 10;

// For a player about to start: a new connection record and the options that go on its command
// line (the control address, and the volume and mute chosen so far). Ends any earlier connection.
std::vector<std::string> begin_player_control(PlayerControls& controls);
// Drops the connection with its player (also removing what the player left at the address).
void end_player_control(PlayerControls& controls);

// Once per frame while a player runs: connects when due, sends what waits, takes in what arrived.
void pump_player_control(PlayerControls& controls, std::chrono::steady_clock::time_point now);

// Sends the commands of a key, and the message the player shows for it, when the connection is
// up and the player has said enough about itself; returns that message. Nothing otherwise, also
// for a seek in a stream that cannot seek.
std::optional<std::string> run_player_command(PlayerControls& controls, PlayerCommand command,
                                              std::chrono::steady_clock::time_point now);

bool player_control_connected(const PlayerControls& controls);
// Whether a command went out recently enough that its answer is still worth a frame.
bool player_control_follow_up(const PlayerControls& controls, std::chrono::steady_clock::time_point now);

// A track's name for the messages: its language in Portuguese and its title, else "Faixa {id}".
std::string track_label(const PlayerTrack& track);

}  // namespace orbe
