#pragma once
// Native windows: the main window's handle and the child window that hosts the player's video.
#include <cstdint>
#include <optional>

namespace orbe {

namespace platform {

enum class NativeWindowKind { Absent, Win32, X11 };

struct NativeWindow {
  NativeWindowKind kind = NativeWindowKind::Absent;
  std::uintptr_t handle = 0;  // HWND, or X11 Window
  void* display = nullptr;    // X11 Display*, unused on Windows
};

// A plain child window (Win32 "STATIC" control; X11 simple window), created hidden.
// The operations below act only on a window of this platform's kind; any other is left alone.
struct ChildWindow {
  NativeWindowKind kind = NativeWindowKind::Absent;
  std::uintptr_t handle = 0;
  void* display = nullptr;
};

// Nothing when the parent is not a window of this platform's kind, or the system refuses.
std::optional<ChildWindow> create_child_window(const NativeWindow& parent);
void show_child_window(const ChildWindow& window, bool visible);
// Position and size in physical pixels of the parent's client area. X11 cannot take an empty or
// oversized window, so there the values are brought into the protocol's range first.
void move_child_window(const ChildWindow& window, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height);
void destroy_child_window(const ChildWindow& window);
// The value mpv takes with --wid: the handle as a signed integer.
std::int64_t child_window_id(const ChildWindow& window);

// The pointer's position in the window's client area, in physical pixels, asked of the system:
// also while it lies over a child window that another process draws into (the player's video),
// where the window itself hears nothing of the pointer. Nothing when the pointer is outside the
// area or the window is not of this platform's kind.
struct PointerPosition {
  int x = 0;
  int y = 0;
  friend bool operator==(const PointerPosition&, const PointerPosition&) = default;
};
std::optional<PointerPosition> pointer_position(const NativeWindow& window);

}  // namespace platform

}  // namespace orbe
