#include "ui/widgets.h"

#include <cmath>

#include "ui/imgui_access.h"
#include "ui/item_hooks.h"
#include "ui/style.h"

namespace orbe {

void label(std::string_view text) {
  // An empty view may have no storage at all; the toolkit wants a real (empty) range.
  const char* begin = text.empty() ? "" : text.data();
  ImGui::TextUnformatted(begin, begin + text.size());
  record_label(begin, begin + text.size());
}

void label(std::string_view text, float size_points, ImU32 colour) {
  ImGui::PushFont(nullptr, size_points);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  label(text);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void space(float points) {
  // The gap comes on top of the usual item spacing, as between any two items.
  if (current_layout_is_horizontal()) {
    ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x + pt(points));
  } else {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(points));
  }
}

void spinner(ImU32 colour) {
  const float size = pt(kSpinnerSize);
  if (colour == 0) colour = ImGui::GetColorU32(ImGuiCol_Text);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(size, size));
  if (!ImGui::IsItemVisible()) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float radius = size * 0.5f - pt(1.5f);
  const ImVec2 centre(pos.x + size * 0.5f, pos.y + size * 0.5f);
  const auto t = static_cast<float>(ImGui::GetTime());
  const float start = t * 5.0f;
  const float sweep = 1.5f + std::sin(t * 2.0f) * 1.0f + 1.0f;
  const int segments = 24;
  draw->PathClear();
  for (int i = 0; i <= segments; ++i) {
    const float a = start + sweep * static_cast<float>(i) / static_cast<float>(segments);
    draw->PathLineTo(ImVec2(centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius));
  }
  draw->PathStroke(colour, 0, pt(2.0f));
  record_label("spinner", nullptr);
}

}  // namespace orbe
