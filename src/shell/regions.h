#pragma once
// The window's regions: top and bottom strips, a resizable left side panel and the central area
// that takes what is left. Each region is a borderless Dear ImGui window with a fixed id, laid out
// in the order its begin_ call comes, each taking its strip from the space still free.
#include "imgui.h"

namespace orbe {

struct Margins {
  float left = 0, right = 0, top = 0, bottom = 0;  // points
};

struct SidePanelLimits {
  float default_width = 0;  // points
  float min_width = 0;
  float max_width = 0;
};

// The regions of the main window.
inline constexpr Margins kTopBarMargins{8, 8, 8, 8};
inline constexpr Margins kStatusLineMargins{6, 6, 6, 6};
inline constexpr Margins kChannelPanelMargins{8, 8, 2, 2};
inline constexpr Margins kCentralMargins{8, 8, 8, 8};
inline constexpr float kStripMinHeight = 20;  // points, the top bar and the status line
inline constexpr SidePanelLimits kChannelPanelWidths{390, 300, 540};

class RegionLayout {
 public:
  // The whole area of the main window, in Dear ImGui coordinates.
  RegionLayout(ImVec2 origin, ImVec2 size);

  void begin_top(const char* id, Margins margins, float min_height_points);
  void begin_bottom(const char* id, Margins margins, float min_height_points);
  void begin_left(const char* id, Margins margins, SidePanelLimits limits);
  void begin_central(const char* id, Margins margins);
  // Ends the region begun last.
  void end();

  // The content rectangle (inside the margins) of the region begun last.
  ImVec2 content_min() const { return content_min_; }
  ImVec2 content_max() const { return content_max_; }
  // The rectangle still free for the next regions.
  ImVec2 free_min() const { return free_min_; }
  ImVec2 free_max() const { return free_max_; }

 private:
  enum class Kind { None, Top, Bottom, Left, Central };
  void begin_window(const char* id, Margins margins, int extra_flags);

  ImVec2 free_min_, free_max_;
  ImVec2 content_min_, content_max_;
  Kind current_ = Kind::None;
  SidePanelLimits limits_{};
};

}  // namespace orbe
