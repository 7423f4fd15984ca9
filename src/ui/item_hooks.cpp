/*
 * Appends a frame's labels and widgets to the installed recorder's list. A widget arrives in two
 * steps: record_item_added creates its entry with id and rectangle, then record_item_info finds
 * that entry by id to fill in label and status.
 */
#include "ui/item_hooks.h"

#include "ui/imgui_access.h"

namespace orbe {

namespace {
ItemRecorder* g_recorder = nullptr;
}  // namespace

void set_item_recorder(ItemRecorder* recorder) {
  g_recorder = recorder;
  enable_item_hooks(recorder != nullptr);
}

void record_label(const char* begin, const char* end) {
  if (g_recorder == nullptr) return;
  RecordedItem item;
  if (begin != nullptr) item.label = end ? std::string(begin, end) : std::string(begin);
  item.min = last_item_min();
  item.max = last_item_max();
  item.window = current_window_name();
  g_recorder->items.push_back(std::move(item));
}

void record_item_added(ImGuiID id, ImVec2 min, ImVec2 max, const char* window) {
  if (g_recorder == nullptr || id == 0) return;
  RecordedItem item;
  item.id = id;
  item.min = min;
  item.max = max;
  item.window = window;
  g_recorder->items.push_back(std::move(item));
}

void record_item_info(ImGuiID id, const char* label, int status_flags) {
  if (g_recorder == nullptr || label == nullptr) return;
  // Searched from the back, so that an id declared more than once gets its label on the newest
  // entry.
  for (auto it = g_recorder->items.rbegin(); it != g_recorder->items.rend(); ++it) {
    if (it->id == id) {
      it->label = std::string(label, visible_label_end(label));
      it->status_flags = status_flags;
      return;
    }
  }
}

}  // namespace orbe
