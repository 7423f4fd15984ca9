// Waking the frame loop when the player ends. Frames are drawn on demand, so without this an end
// after the connecting phase would only be seen with the next input.
//
// Each watch carries the generation of the player it was started for. Stopping a player or
// starting the next one moves the generation on, so the watcher of an earlier player (one that
// was terminated and takes its time to go, or one the monitor has already replaced) ends
// quietly: it can neither wake the frame nor be taken for the end of the player now running.
#include <cstdint>
#include <mutex>

#include "platform/background.h"
#include "playback/internal.h"

namespace orbe {

namespace {

std::mutex g_mutex;
std::uint64_t g_generation = 0;  // of the player being watched now; under g_mutex

}  // namespace

void watch_player_exit(const platform::ChildProcess& process) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(g_mutex);
    generation = ++g_generation;
  }
  // Without a watch (an older kernel) the end is seen with the next frame.
  platform::watch_exit(process, [generation] {
    // The check and the wake under one lock: once forget_player_exit returns, this watcher
    // cannot wake any more.
    std::lock_guard lock(g_mutex);
    if (generation == g_generation) platform::wake_frame_loop();
  });
}

void forget_player_exit() {
  std::lock_guard lock(g_mutex);
  ++g_generation;
}

}  // namespace orbe
