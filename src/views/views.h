#pragma once
// The contents of the window's regions. They keep no state: everything is in PlayerApp, and
// choices that start something are handed back through the frame's requests.
#include "state/app.h"
#include "views/frame_io.h"

namespace orbe {

void top_bar(PlayerApp& app, FrameHost& host, FrameRequests& requests);
void channel_panel(PlayerApp& app, FrameRequests& requests);
void add_playlist_window(PlayerApp& app, FrameHost& host);
void player_area(PlayerApp& app, FrameRequests& requests);

}  // namespace orbe
