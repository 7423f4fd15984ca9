/*
 * Splits a rectangle into docked Dear ImGui windows. Each top, bottom or left region cuts its
 * strip off the free rectangle, and the central one takes what is left, so the order of calls
 * decides the layout and the central region comes last. Every begin needs its end before the next
 * begin, because the content corners and the current kind describe one region at a time. The end
 * call also stores measured heights and dragged widths, which the next frame's begin reads back.
 */
#include "shell/regions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/imgui_access.h"
#include "ui/style.h"

namespace orbe {

namespace {

constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing;

// The left panel's width lives in the toolkit's storage, keyed by the panel's id: it lasts while
// the program runs and is never written to disk.
ImGuiID width_key(const char* id) { return hash_text(id) ^ 0x5a17u; }
// One key serves both strips because each value lives in its own window's storage.
ImGuiID height_key() { return hash_text("##content_height"); }

// The separator on a region's inner edge, on the region's own outermost pixels.
void edge_line(bool horizontal, float from, float to, float at, ImU32 colour) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 pos = ImGui::GetWindowPos();
  // The false replaces the current clip instead of intersecting with it, so the line can reach the
  // window's outermost pixels.
  draw->PushClipRect(pos, pos + ImGui::GetWindowSize(), false);
  if (horizontal)
    horizontal_line(draw, from, to, at, colour);
  else
    vertical_line(draw, at, from, to, colour);
  draw->PopClipRect();
}

}  // namespace

RegionLayout::RegionLayout(ImVec2 origin, ImVec2 size) : free_min_(origin), free_max_(origin + size) {}

void RegionLayout::begin_window(const char* id, Margins m, int extra_flags) {
  // Every region's margins are symmetric per axis, so the window padding expresses them.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(m.left), pt(m.top)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kPanelFill);
  ImGui::Begin(id, nullptr, kPanelFlags | extra_flags);
  // The styles are needed only while Begin runs; popping them here keeps them from windows opened
  // inside the region.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  const ImVec2 pos = ImGui::GetWindowPos();
  content_min_ = pos + ImVec2(pt(m.left), pt(m.top));
  content_max_ = pos + ImGui::GetWindowSize() - ImVec2(pt(m.right), pt(m.bottom));
}

void RegionLayout::begin_top(const char* id, Margins m, float min_height_points) {
  const float width = free_max_.x - free_min_.x;
  // The strip is as tall as its content was in the previous frame (at least the minimum).
  float height = pt(min_height_points);
  // The minimum is the fallback when nothing is stored. As the maximum is taken against the
  // minimum and not the previous height, a strip can shrink again when its content does.
  height = std::max(height, stored_in_window(id, height_key(), height));
  ImGui::SetNextWindowPos(free_min_);
  ImGui::SetNextWindowSize(ImVec2(width, height));
  begin_window(id, m, 0);
  free_min_.y += height;
  current_ = Kind::Top;
}

void RegionLayout::begin_bottom(const char* id, Margins m, float min_height_points) {
  const float width = free_max_.x - free_min_.x;
  float height = pt(min_height_points);
  height = std::max(height, stored_in_window(id, height_key(), height));
  ImGui::SetNextWindowPos(ImVec2(free_min_.x, free_max_.y - height));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  begin_window(id, m, 0);
  // Raising the lower bound keeps later regions above this strip.
  free_max_.y -= height;
  current_ = Kind::Bottom;
}

void RegionLayout::begin_left(const char* id, Margins m, SidePanelLimits limits) {
  limits_ = limits;
  float width = stored_in_window(id, width_key(id), pt(limits.default_width));
  // The stored width is in pixels while the limits follow the current scale, so it is clamped
  // again on reading.
  width = std::clamp(width, pt(limits.min_width), pt(limits.max_width));
  ImGui::SetNextWindowPos(free_min_);
  ImGui::SetNextWindowSize(ImVec2(width, free_max_.y - free_min_.y));
  begin_window(id, m, 0);
  free_min_.x += width;
  current_ = Kind::Left;
}

void RegionLayout::begin_central(const char* id, Margins m) {
  ImGui::SetNextWindowPos(free_min_);
  // The free rectangle is left unchanged here, so a region begun afterwards would overlap this
  // one.
  ImGui::SetNextWindowSize(free_max_ - free_min_);
  begin_window(id, m, 0);
  current_ = Kind::Central;
}

void RegionLayout::end() {
  const ImVec2 a = ImGui::GetWindowPos();
  const ImVec2 b = a + ImGui::GetWindowSize();
  switch (current_) {
    case Kind::Top:
    case Kind::Bottom: {
      // Remember how tall the content was, margins included, for the next frame.
      const float margins = (content_min_.y - a.y) + (b.y - content_max_.y);
      // With content 24 high and margins of 6 above and below, 36 is stored.
      const float used = current_window_content_height() + margins;
      store_in_current_window(height_key(), used);
      if (current_ == Kind::Top)
        edge_line(true, a.x, b.x, std::round(b.y) - line_width(), kSeparator);
      else
        edge_line(true, a.x, b.x, a.y, kSeparator);
      break;
    }
    case Kind::Left: {
      // The inner edge can be dragged; the width stays within the limits.
      const float grab = pt(3.0f);
      const ImGuiID id = ImGui::GetID("##edge");
      ImDrawList* draw = ImGui::GetWindowDrawList();
      // The grab zone reaches 3 points to either side of the edge. Its outer half lies beyond the
      // window, so the clip is widened by the same amount; otherwise that half could not be hit.
      draw->PushClipRect(a, b + ImVec2(grab, 0), false);
      ImGui::PushClipRect(a, b + ImVec2(grab, 0), false);
      bool hovered = false;
      bool held = false;
      hold_area(ImVec2(b.x - grab, a.y), ImVec2(b.x + grab, b.y), id, &hovered, &held);
      ImGui::PopClipRect();
      draw->PopClipRect();
      if (hovered || held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
      if (held) {
        // The edge follows the pointer: with the panel starting at x 0, limits of 200 and 600 and
        // the pointer at 900, the width becomes 600. The new width shows from the next begin_left.
        const float width = std::clamp(ImGui::GetIO().MousePos.x - a.x, pt(limits_.min_width), pt(limits_.max_width));
        // The window's name must be the id given to begin_left, or the two would use different
        // keys.
        store_in_current_window(width_key(current_window_name()), width);
      }
      const ImU32 colour = held ? rgb(255, 255, 255) : hovered ? rgb(150, 150, 150) : kSeparator;
      edge_line(false, a.y, b.y, std::round(b.x) - line_width(), colour);
      break;
    }
    // The central region takes its size from the others, so it has nothing to store and no edge to
    // draw.
    case Kind::Central:
    case Kind::None:
      break;
  }
  ImGui::End();
  current_ = Kind::None;
}

}  // namespace orbe
