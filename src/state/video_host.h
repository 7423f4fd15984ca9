#pragma once
#include <cstdint>

#include "platform/native_window.h"

namespace orbe {

// The native child window into which the player draws its video.
struct VideoHost {
  platform::ChildWindow window;
  bool shown = false;  // as last told to the system; the window is created hidden
};

// A rectangle in physical pixels of the main window's client area.
struct HostRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const HostRect&, const HostRect&) = default;
};

}  // namespace orbe
