#pragma once
// What one frame hands the views and what they hand back: the run loop's offers (the window, the
// full-screen command, the file dialog) and the choices that start something.
#include <cstddef>
#include <functional>
#include <optional>

#include "platform/file_dialog.h"
#include "platform/native_window.h"

namespace orbe {

// What the run loop offers one frame. The real loop fills it from GLFW; the tests' headless
// driver fills it with stand-ins.
struct FrameHost {
  platform::NativeWindow native_window;                            // the main window, once known
  std::function<void(bool)> set_full_screen;                       // the viewport command: full screen on/off
  std::function<platform::FileDialogResult()> pick_playlist_file;  // the native file-open dialog
  // The pointer's position in the main window as the system knows it (physical pixels), for
  // while the video covers the window: the player's window takes the pointer there.
  std::function<std::optional<platform::PointerPosition>()> query_pointer;
  bool redraw_requested = false;  // out: draw the next frame at once
  bool pointer_poll = false;      // out: draw the next frame after kPointerPollSeconds at the latest
};

// While the video is shown in full screen, the pointer over it is asked of the system this often:
// the video's window hears it, ours does not, and the panel's reveal and hide need it.
inline constexpr double kPointerPollSeconds = 0.1;

// The per-frame out-values: choices the panels hand back to the frame cycle.
struct FrameRequests {
  std::optional<std::size_t> picked_playlist;
  std::optional<std::size_t> selection_request;
  std::optional<std::size_t> play_request;
  std::optional<std::size_t> retry_request;
};

}  // namespace orbe
