#pragma once
// The keys that control the running player (pause, seek, volume, mute, audio and subtitle
// tracks).
#include "state/app.h"

namespace orbe {

// Runs in the frame's keyboard step and acts only while a player runs, no text field is being
// edited and the add-playlist window is closed (the video is hidden behind it).
void apply_player_keys(PlayerApp& app);

}  // namespace orbe
