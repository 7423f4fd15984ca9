#pragma once
// The look of the program: the dark theme with our values, sizes in points, text sizes.
#include "imgui.h"

namespace orbe {

// Sizes in the program are in points; Dear ImGui works in the window's pixels. The factor is the
// window's content scale (1 on a 100 % display, 1.5 at 150 %).
void set_pixels_per_point(float factor);
float pixels_per_point();
inline float pt(float points) { return points * pixels_per_point(); }
inline ImVec2 pt(float x, float y) { return ImVec2(pt(x), pt(y)); }

constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
ImVec4 rgb4(int r, int g, int b, int a = 255);

// Text sizes by style, in points.
constexpr float kTextSmall = 9.0f;
constexpr float kTextBody = 12.5f;
constexpr float kTextButton = 12.5f;
constexpr float kTextHeading = 18.0f;
constexpr float kTextMonospace = 12.0f;

// Colours of the theme used by the views.
inline constexpr ImU32 kPanelFill = rgb(27, 27, 27);
inline constexpr ImU32 kSeparator = rgb(60, 60, 60);

// The dark theme with the program's values; called once, before the first frame.
void apply_visual_style();

// Separator and outline lines 1 point wide, filled on whole pixels: a 1-pixel line drawn between
// two pixel rows would come out as two rows at half strength. `top`/`left` is where it starts.
float line_width();
void horizontal_line(ImDrawList* draw, float x0, float x1, float top, ImU32 colour);
void vertical_line(ImDrawList* draw, float left, float y0, float y1, ImU32 colour);

// A label in a given text size (points) and colour.
void text_sized(const char* text, float size_points, ImU32 colour);
void text_sized(const char* begin, const char* end, float size_points, ImU32 colour);

// Scoped text size: the font stays, its size changes.
struct TextSize {
  explicit TextSize(float size_points);
  ~TextSize();
  TextSize(const TextSize&) = delete;
  TextSize& operator=(const TextSize&) = delete;
};

}  // namespace orbe
