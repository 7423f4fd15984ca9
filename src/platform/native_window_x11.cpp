#include "platform/native_window.h"

// Placeholder until the X11 child window lands.
namespace platform {
std::optional<ChildWindow> create_child_window(const NativeWindow&) { return std::nullopt; }
void show_child_window(const ChildWindow&, bool) {}
void move_child_window(const ChildWindow&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void destroy_child_window(const ChildWindow&) {}
std::int64_t child_window_id(const ChildWindow& window) { return static_cast<std::int64_t>(window.handle); }
}  // namespace platform
