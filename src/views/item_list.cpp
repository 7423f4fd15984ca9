#include "views/item_list.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "catalogue/visual_names.h"
#include "imgui.h"
#include "ui/controls.h"
#include "ui/imgui_access.h"
#include "ui/style.h"

namespace orbe {

namespace views {

namespace {

constexpr float kCategoryTextSize = 10.0f;
constexpr ImU32 kCategoryColour = rgb(130, 170, 220);
// The category label may take at most this share of a row; longer ones are cut.
constexpr float kCategoryShare = 0.45f;

}  // namespace

RowWindow visible_rows(std::size_t rows, double pitch, double top, double bottom) {
  if (rows == 0 || pitch <= 0) return {};
  top = std::max(0.0, top);
  bottom = std::max(top, bottom);
  auto first = static_cast<std::size_t>(std::floor(top / pitch));
  auto end = static_cast<std::size_t>(std::ceil(bottom / pitch)) + 1;
  if (end > rows) {
    const std::size_t length = end - first;
    end = rows;
    first = rows > length ? rows - length : 0;
  }
  return {first, end};
}

void item_list(PlayerApp& app, FrameRequests& requests) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const std::size_t rows = app.catalogue.filtered().size();
  const float spacing = style.ItemSpacing.y;
  const float row_height = pt(kRowHeight);
  const double pitch = static_cast<double>(row_height) + spacing;

  // The scroll for this frame is given before the list is begun, so the rows built below are
  // already the ones in view: a changed list starts at its first row, and a row the keyboard
  // highlighted comes fully into view.
  if (app.list_changed) {
    set_next_window_scroll_y(0.0f);
  } else if (app.reveal_row && *app.reveal_row < rows) {
    const double scroll = child_scroll_y("##item_list");
    const double view_height = ImGui::GetContentRegionAvail().y;  // the list fills the rest of the panel
    const double row_top = static_cast<double>(*app.reveal_row) * pitch;
    const double row_bottom = row_top + row_height;
    if (row_top < scroll)
      set_next_window_scroll_y(static_cast<float>(row_top));
    else if (row_bottom > scroll + view_height)
      set_next_window_scroll_y(static_cast<float>(row_bottom - view_height));
  }
  app.list_changed = false;
  app.reveal_row.reset();

  ImGui::BeginChild("##item_list", ImVec2(0, 0), ImGuiChildFlags_None, ImGuiWindowFlags_None);
  const float row_width = ImGui::GetContentRegionAvail().x;
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = left + row_width;
  // The scrolled content, as tall as the whole list would be.
  const double content_height = std::max(0.0, static_cast<double>(rows) * pitch - spacing);
  ImGui::Dummy(ImVec2(0.0f, static_cast<float>(content_height)));

  // Positions are computed in double from the scroll offset, so rows deep in a long list keep
  // their exact pitch on screen.
  const double top = ImGui::GetScrollY();
  const double bottom = top + current_window_inner_height();
  const RowWindow view = visible_rows(rows, pitch, top, bottom);
  const float origin_y = ImGui::GetWindowPos().y + current_window_padding().y;

  const float play_width = ImGui::CalcTextSize("▶").x + style.FramePadding.x * 2.0f;
  const float play_height = ImGui::GetFontSize();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  std::string text;
  for (std::size_t r = view.first; r < view.end; ++r) {
    const std::size_t c = app.catalogue.filtered()[r];
    if (c >= app.catalogue.items().size()) continue;  // never produced by the filter; such a row stays empty
    const MediaItem& item = app.catalogue.items()[c];
    const float y = origin_y + static_cast<float>(static_cast<double>(r) * pitch - top);
    ImGui::PushID(static_cast<int>(r));

    // From the right: "▶" at the end, the category to its left, the name in what is left.
    const float play_x = right - play_width;
    const std::string_view category = shown_category(app.catalogue, app.catalogue.category_of(item));
    const float category_width = std::min(text_width(category, kCategoryTextSize), row_width * kCategoryShare);
    const float category_x = play_x - style.ItemSpacing.x - category_width;
    const float name_width = std::max(0.0f, category_x - style.ItemSpacing.x - left);

    text.assign(std::to_string(r + 1)).append(". ").append(shown_name(app.catalogue, c));
    ImGui::SetCursorScreenPos(ImVec2(left, y));
    const bool selected = app.selected_item && *app.selected_item == c;
    if (selectable_label("##row", text, selected, name_width, row_height, ImGuiSelectableFlags_AllowDoubleClick)) {
      requests.selection_request = c;
    }
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) requests.play_request = c;

    ImGui::PushFont(nullptr, kCategoryTextSize);
    const float category_height = ImGui::GetFontSize();
    ImGui::PopFont();
    ImGui::SetCursorScreenPos(ImVec2(category_x, y + (row_height - category_height) * 0.5f));
    clipped_label(category, kCategoryTextSize, kCategoryColour, category_width);

    ImGui::SetCursorScreenPos(ImVec2(play_x, y + (row_height - play_height) * 0.5f));
    if (small_button("▶")) requests.play_request = c;

    // The separator below the row, in the middle of the gap to the next one.
    horizontal_line(draw, left, right, std::floor(y + row_height + (spacing - line_width()) * 0.5f),
                    ImGui::GetColorU32(ImGuiCol_Separator));
    ImGui::PopID();
  }
  ImGui::EndChild();
}

}  // namespace views

}  // namespace orbe
