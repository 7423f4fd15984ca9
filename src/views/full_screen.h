#pragma once
// Full-screen mode and the auto-hiding channel panel.
#include <chrono>
#include <optional>

#include "state/app.h"
#include "views/frame_io.h"

namespace orbe {

// Pointer distances in points from the left edge of the window, and the time the pointer must
// stay away before an unpinned panel hides.
constexpr float kRevealEdge = 35.0f;
constexpr float kReachLimit = 540.0f;
constexpr std::chrono::milliseconds kHideDelay{1200};

void toggle_full_screen(PlayerApp& app, FrameHost& host);
void leave_full_screen(PlayerApp& app, FrameHost& host);
// The pointer rule; `pointer_x` is absent when the pointer is outside the window.
void watch_pointer(PlayerApp& app, std::optional<float> pointer_x);
// The header row drawn first in the channel panel in full-screen mode.
void full_screen_header(PlayerApp& app);

}  // namespace orbe
