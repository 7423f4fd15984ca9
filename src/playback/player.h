#pragma once
// Playback: starting mpv for an entry, the attempts and their monitoring, the video host window.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/native_window.h"
#include "playback/player_controls.h"
#include "state/app.h"

namespace orbe {

// Three attempts per choice; an attempt alive for more than 2.0 s counts as connected.
inline constexpr std::uint32_t kMaxAttempts = 3;
inline constexpr float kConnectedAfterSeconds = 2.0f;
// Frames are drawn continuously for this long after a launch, so the connecting spinner turns and
// the video is revealed on time without input.
inline constexpr float kConnectingFramesSeconds = 2.5f;

// Ends the running player, then starts mpv for items[index] with the current `attempt`.
void launch_player(PlayerApp& app, std::size_t index);
// The same for the entry that is playing (`playing_name`, `playing_url`), whatever list is loaded.
void launch_playing(PlayerApp& app);
// Ends the running player without waiting for it; nothing happens when none runs.
void stop_player(PlayerApp& app);
// Starts a fresh series of attempts for items[index]; an index out of range changes nothing.
void play_item(PlayerApp& app, std::size_t index);
// Once per frame while a player runs: relaunches an ended attempt, gives up after the third,
// reveals the video once the attempt has lived long enough.
void monitor_player(PlayerApp& app);

// The player keys: once per frame while a player runs, the IPC connection is pumped; a key's
// command reaches the player once it is connected (until then it does nothing).
void pump_player_controls(PlayerApp& app);
void control_player(PlayerApp& app, PlayerCommand command);
// Whether the frame loop should keep drawing to take in the player's answers.
bool player_controls_follow_up(const PlayerApp& app);

// Seconds since the current attempt was launched, by `app.now()`, as whole seconds plus
// nanoseconds in single precision (0 when the clock went backwards); nothing before a launch.
std::optional<float> seconds_since_launch(const PlayerApp& app);

// A rectangle in toolkit points.
struct PointRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

// Points to physical pixels: each value truncated toward zero, clamped to the 32-bit range, a
// non-number giving 0. The size is scaled from the difference of the edges.
HostRect pixel_rect(const PointRect& points, float pixels_per_point);

void create_video_host(PlayerApp& app, const platform::NativeWindow& main_window);
void place_video_host(PlayerApp& app, const PointRect& content, float pixels_per_point);
// Shutdown's second step: destroys the window, if any.
void destroy_video_host(PlayerApp& app);

}  // namespace orbe
