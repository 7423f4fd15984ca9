// The video host window: creation, placement over the central area, visibility, destruction.
#include <cmath>
#include <cstdint>
#include <limits>

#include "playback/internal.h"
#include "playback/player.h"

namespace orbe {

namespace {

std::int32_t to_pixels(float value) {
  if (std::isnan(value)) return 0;
  // 2^31 is exactly representable as a float; INT32_MAX is not.
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

// The size is scaled from the difference of the edges, not from the converted edges: with f 1.5,
// left 1 and right 4 give x 1 and width 4.
HostRect pixel_rect(const PointRect& points, float f) {
  return HostRect{to_pixels(f * points.left), to_pixels(f * points.top), to_pixels(f * (points.right - points.left)),
                  to_pixels(f * (points.bottom - points.top))};
}

void set_video_visible(PlayerApp& app, bool visible) {
  if (!app.video_host || app.video_host->shown == visible) return;
  platform::show_child_window(app.video_host->window, visible);
  app.video_host->shown = visible;
}

void create_video_host(PlayerApp& app, const platform::NativeWindow& main_window) {
  if (app.video_host) return;
  if (main_window.kind == platform::NativeWindowKind::Absent || main_window.handle == 0) return;
  auto window = platform::create_child_window(main_window);
  if (!window) return;  // silent; the next frame tries again
  // Hidden until an attempt counts as connected.
  platform::show_child_window(*window, false);
  // The false matches the hide just made; set_video_visible trusts this flag and skips the
  // platform call when nothing would change.
  app.video_host = VideoHost{*window, false};
}

void place_video_host(PlayerApp& app, const PointRect& content, float pixels_per_point) {
  const HostRect rect = pixel_rect(content, pixels_per_point);
  if (!app.video_host) return;
  // Returning before the rectangle is compared leaves a changed one unrecorded, so it is applied
  // once the add window has closed.
  if (app.show_add_window) {
    set_video_visible(app, false);
    return;
  }
  if (app.player_process && !app.player_error) {
    // A missing launch time counts as old enough to show the video.
    const auto age = seconds_since_launch(app);
    if (!age || *age > kConnectedAfterSeconds) set_video_visible(app, true);
  }
  if (!app.host_rect || *app.host_rect != rect) {
    app.host_rect = rect;
    platform::move_child_window(app.video_host->window, rect.x, rect.y, rect.width, rect.height);
  }
}

void destroy_video_host(PlayerApp& app) {
  // A moved-from optional still holds a value, so the reset is what empties the field.
  std::optional<VideoHost> host = std::move(app.video_host);
  app.video_host.reset();
  if (host) platform::destroy_child_window(host->window);
}

}  // namespace orbe
