// The video host on X11: a plain child window of the GLFW window, on GLFW's own connection.
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/native_window.h"

namespace orbe {

namespace platform {
namespace {

Display* display_of(const ChildWindow& window) {
  if (window.kind != NativeWindowKind::X11 || window.handle == 0) return nullptr;
  return static_cast<Display*>(window.display);
}

}  // namespace

std::optional<ChildWindow> create_child_window(const NativeWindow& parent) {
  if (parent.kind != NativeWindowKind::X11 || parent.handle == 0 || parent.display == nullptr) return std::nullopt;
  auto* display = static_cast<Display*>(parent.display);
  const int screen = XDefaultScreen(display);
  const unsigned long black = XBlackPixel(display, screen);
  // Created unmapped, that is hidden. No events are selected: whatever the player does not take
  // (the keyboard above all) goes on to the main window.
  const Window child =
      XCreateSimpleWindow(display, static_cast<Window>(parent.handle), 0, 0, 100, 100, 0, black, black);
  if (child == 0) return std::nullopt;
  XFlush(display);
  ChildWindow window;
  window.kind = NativeWindowKind::X11;
  window.handle = static_cast<std::uintptr_t>(child);
  window.display = display;
  return window;
}

void show_child_window(const ChildWindow& window, bool visible) {
  Display* display = display_of(window);
  if (display == nullptr) return;
  if (visible)
    XMapWindow(display, static_cast<Window>(window.handle));
  else
    XUnmapWindow(display, static_cast<Window>(window.handle));
  XFlush(display);
}

void move_child_window(const ChildWindow& window, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height) {
  Display* display = display_of(window);
  if (display == nullptr) return;
  // The protocol carries positions as 16-bit signed and sizes as 16-bit unsigned values, and a
  // size of 0 is an error that would end the program through Xlib's default handler.
  const int px = std::clamp(x, -32768, 32767);
  const int py = std::clamp(y, -32768, 32767);
  const auto w = static_cast<unsigned int>(std::clamp(width, 1, 32767));
  const auto h = static_cast<unsigned int>(std::clamp(height, 1, 32767));
  XMoveResizeWindow(display, static_cast<Window>(window.handle), px, py, w, h);
  XFlush(display);
}

void destroy_child_window(const ChildWindow& window) {
  Display* display = display_of(window);
  if (display == nullptr) return;
  XDestroyWindow(display, static_cast<Window>(window.handle));
  XFlush(display);
}

std::int64_t child_window_id(const ChildWindow& window) { return static_cast<std::int64_t>(window.handle); }

std::optional<PointerPosition> pointer_position(const NativeWindow& window) {
  if (window.kind != NativeWindowKind::X11 || window.handle == 0 || window.display == nullptr) return std::nullopt;
  auto* display = static_cast<Display*>(window.display);
  const auto self = static_cast<Window>(window.handle);
  Window root = 0;
  Window child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int buttons = 0;
  // Coordinates relative to our window, whichever of its descendants the pointer is over.
  if (!XQueryPointer(display, self, &root, &child, &root_x, &root_y, &x, &y, &buttons)) return std::nullopt;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, self, &attributes)) return std::nullopt;
  if (x < 0 || y < 0 || x >= attributes.width || y >= attributes.height) return std::nullopt;
  return PointerPosition{x, y};
}

}  // namespace platform

}  // namespace orbe
