#pragma once
// Shared by the playback files only.
#include "platform/process.h"
#include "state/app.h"

namespace orbe {

// Shows or hides the video host, when there is one; a window already in that state is left alone.
void set_video_visible(PlayerApp& app, bool visible);

// Starts watching a newly started player: when it ends, the wake hook runs on a background thread.
// The watch never reaps the process (the frame's poll does), so the poll stays the only waiter.
// Only the latest watch can wake: starting another makes the earlier ones stale.
void watch_player_exit(const platform::ChildProcess& process);
// Makes the current watch stale: the player it watches is being let go.
void forget_player_exit();

}  // namespace orbe
