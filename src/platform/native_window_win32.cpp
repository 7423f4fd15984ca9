// The video host on Windows: a "STATIC" child control of the main window.
#include <windows.h>

#include "platform/native_window.h"

namespace orbe {

namespace platform {
namespace {

HWND hwnd_of(const ChildWindow& window) {
  if (window.kind != NativeWindowKind::Win32 || window.handle == 0) return nullptr;
  return reinterpret_cast<HWND>(window.handle);
}

}  // namespace

std::optional<ChildWindow> create_child_window(const NativeWindow& parent) {
  if (parent.kind != NativeWindowKind::Win32 || parent.handle == 0) return std::nullopt;
  // mpv puts a disabled window of its own inside this one, and a static control is transparent
  // to hit-testing: the keyboard focus and the clicks over the video stay with the main window.
  HWND child = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 100, 100,
                               reinterpret_cast<HWND>(parent.handle), nullptr, nullptr, nullptr);
  if (child == nullptr) return std::nullopt;
  ChildWindow window;
  window.kind = NativeWindowKind::Win32;
  window.handle = reinterpret_cast<std::uintptr_t>(child);
  return window;
}

void show_child_window(const ChildWindow& window, bool visible) {
  if (HWND hwnd = hwnd_of(window)) ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE);
}

void move_child_window(const ChildWindow& window, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height) {
  HWND hwnd = hwnd_of(window);
  if (hwnd == nullptr) return;
  // SetWindowPos rather than MoveWindow: under Wine, MoveWindow on a window that holds another
  // process's OpenGL child can deadlock; these flags do not (and still repaint).
  SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void destroy_child_window(const ChildWindow& window) {
  if (HWND hwnd = hwnd_of(window)) DestroyWindow(hwnd);
}

std::int64_t child_window_id(const ChildWindow& window) {
  // HWND values are sign-extended 32-bit numbers; mpv reads --wid as a signed 64-bit integer.
  return static_cast<std::int64_t>(static_cast<std::intptr_t>(window.handle));
}

std::optional<PointerPosition> pointer_position(const NativeWindow& window) {
  if (window.kind != NativeWindowKind::Win32 || window.handle == 0) return std::nullopt;
  const auto hwnd = reinterpret_cast<HWND>(window.handle);
  POINT point{};
  if (!GetCursorPos(&point) || !ScreenToClient(hwnd, &point)) return std::nullopt;
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return std::nullopt;
  if (point.x < client.left || point.y < client.top || point.x >= client.right || point.y >= client.bottom)
    return std::nullopt;
  return PointerPosition{static_cast<int>(point.x), static_cast<int>(point.y)};
}

}  // namespace platform

}  // namespace orbe
