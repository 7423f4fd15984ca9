#pragma once
// Records what a frame declared (widgets with their ids, labels and rectangles, and the labels
// drawn through our text helpers), so the tests can find a button by its visible text.
// Off unless a recorder is installed; then Dear ImGui's item hooks feed it.
#include <string>
#include <vector>

#include "imgui.h"

namespace orbe {

struct RecordedItem {
  ImGuiID id = 0;        // 0 for plain labels
  std::string label;     // the visible text (without any "##id" part)
  ImVec2 min, max;       // screen rectangle
  int status_flags = 0;  // ImGuiItemStatusFlags_ of the item
  std::string window;    // name of the window that declared it
};

struct ItemRecorder {
  std::vector<RecordedItem> items;  // the last frame's items, in declaration order
};

// Installs (or, with nullptr, removes) the recorder for the current ImGui context.
void set_item_recorder(ItemRecorder* recorder);
// Called by our text helpers for every label they draw.
void record_label(const char* begin, const char* end);

// Called by Dear ImGui's item hooks (in ui/imgui_access.cpp) while a recorder is installed: a
// widget with an id was declared, and then its label and status.
void record_item_added(ImGuiID id, ImVec2 min, ImVec2 max, const char* window);
void record_item_info(ImGuiID id, const char* label, int status_flags);

}  // namespace orbe
