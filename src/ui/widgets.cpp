#include "ui/widgets.h"

#include <algorithm>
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

namespace {

void shadow_pieces(ImDrawList* draw, ImVec2 a, ImVec2 b, ImVec2 outer_a, ImVec2 outer_b, ImU32 full, ImU32 none) {
  draw->AddRectFilled(a, b, full);
  // Sides: colours given clockwise from the top left.
  draw->AddRectFilledMultiColor(ImVec2(a.x, outer_a.y), ImVec2(b.x, a.y), none, none, full, full);
  draw->AddRectFilledMultiColor(ImVec2(a.x, b.y), ImVec2(b.x, outer_b.y), full, full, none, none);
  draw->AddRectFilledMultiColor(ImVec2(outer_a.x, a.y), ImVec2(a.x, b.y), none, full, full, none);
  draw->AddRectFilledMultiColor(ImVec2(b.x, a.y), ImVec2(outer_b.x, b.y), full, none, none, full);
  // Corners: full only at the corner that touches the core.
  draw->AddRectFilledMultiColor(outer_a, a, none, none, full, none);
  draw->AddRectFilledMultiColor(ImVec2(b.x, outer_a.y), ImVec2(outer_b.x, a.y), none, none, none, full);
  draw->AddRectFilledMultiColor(b, outer_b, full, none, none, none);
  draw->AddRectFilledMultiColor(ImVec2(outer_a.x, b.y), ImVec2(a.x, outer_b.y), none, full, none, none);
}

}  // namespace

void soft_shadow(ImDrawList* draw, ImVec2 min, ImVec2 max, ImVec2 offset, float blur, int alpha) {
  // A full core and gradients fading out over the blur around it, each blended once: stacked
  // faint layers would round away to nothing in an 8-bit framebuffer over a dark background.
  const ImU32 full = IM_COL32(0, 0, 0, alpha);
  const ImU32 none = IM_COL32(0, 0, 0, 0);
  const ImVec2 shift = pt(offset.x, offset.y);
  const float half = pt(blur) * 0.5f;
  const ImVec2 a = min + shift + ImVec2(half, half);  // the core
  const ImVec2 b = max + shift - ImVec2(half, half);
  const ImVec2 outer_a = a - ImVec2(2 * half, 2 * half);
  const ImVec2 outer_b = b + ImVec2(2 * half, 2 * half);
  if (b.x <= a.x || b.y <= a.y) return;
  // Drawn only outside the casting rectangle, in four bands around it, so it can go into the
  // caster's own draw list after its fill and never darkens it.
  const float far = 1e6f;
  const ImVec2 bands[4][2] = {{ImVec2(-far, -far), ImVec2(far, min.y)},
                              {ImVec2(-far, max.y), ImVec2(far, far)},
                              {ImVec2(-far, min.y), ImVec2(min.x, max.y)},
                              {ImVec2(max.x, min.y), ImVec2(far, max.y)}};
  for (const auto& band : bands) {
    draw->PushClipRect(band[0], band[1], false);
    shadow_pieces(draw, a, b, outer_a, outer_b, full, none);
    draw->PopClipRect();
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
