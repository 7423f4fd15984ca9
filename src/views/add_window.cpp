#include "views/views.h"

// Placeholder until the add-playlist window lands.
void add_playlist_window(PlayerApp&, FrameHost&) {}
