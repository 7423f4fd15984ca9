#pragma once
// Small widgets Dear ImGui lacks, and the label helpers every view draws its texts with. The
// interactive widgets (buttons, fields, combo boxes) are in ui/controls.h.
#include <string_view>

#include "imgui.h"

namespace orbe {

// A plain label (theme text colour), recorded for the tests.
void label(std::string_view text);
// A label in a text size (points) and colour.
void label(std::string_view text, float size_points, ImU32 colour);

// The animated busy indicator at its one default size (diameter, points), wherever it is shown.
constexpr float kSpinnerSize = 18.0f;
void spinner(ImU32 colour = 0);

// A soft shadow of the rectangle [min, max) (pixels), moved by `offset` and blurred over `blur`
// (both points), black at `alpha` out of 255 where it is full. The blur is wider than any corner
// radius of the program, so the corners need no rounding of their own.
void soft_shadow(ImDrawList* draw, ImVec2 min, ImVec2 max, ImVec2 offset, float blur, int alpha);

// Space in the layout direction, in points.
void space(float points);

}  // namespace orbe
