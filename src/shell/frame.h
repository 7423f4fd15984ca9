#pragma once
// The frame cycle and the application's start-up and shutdown.
#include <memory>

#include "state/app.h"
#include "views/frame_io.h"

namespace orbe {

// Start-up: dark theme on the current ImGui context, the registry, the first playlist.
std::unique_ptr<PlayerApp> create_app();
// One frame, between ImGui::NewFrame and ImGui::Render.
void update(PlayerApp& app, FrameHost& host);
// Releases the player and the video window; the registry is not written.
void shutdown(PlayerApp& app);

}  // namespace orbe
