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

// Space in the layout direction, in points.
void space(float points);

}  // namespace orbe
