/*
 * Records the Dear ImGui items of a running interface with their labels, rectangles and windows.
 * The ItemAdd hook appends an entry when an item is submitted, and ItemInfo later finds that entry
 * by id and adds the label and flags. Both depend on one global recorder, and without it they do
 * nothing.
 */
#include "shell/item_hooks.h"

#include <cstring>

#include "imgui_internal.h"

namespace {
// Borrowed: it must outlive its installation, which ends by installing null.
ItemRecorder* g_recorder = nullptr;

std::string visible_part(const char* label) {
  const char* end = ImGui::FindRenderedTextEnd(label, nullptr);
  return std::string(label, end);
}
}  // namespace

void set_item_recorder(ItemRecorder* recorder) {
  g_recorder = recorder;
  // The flag belongs to the current context, so without one only the pointer changes.
  if (ImGuiContext* ctx = ImGui::GetCurrentContext()) ctx->TestEngineHookItems = recorder != nullptr;
}

// Takes the last item's rectangle, so call it directly after that item.
void record_label(const char* begin, const char* end) {
  if (g_recorder == nullptr) return;
  ImGuiContext& g = *GImGui;
  RecordedItem item;
  if (begin != nullptr) item.label = end ? std::string(begin, end) : std::string(begin);
  item.min = g.LastItemData.Rect.Min;
  item.max = g.LastItemData.Rect.Max;
  item.window = g.CurrentWindow ? g.CurrentWindow->Name : "";
  g_recorder->items.push_back(std::move(item));
}

// Dear ImGui's item hooks (compiled in with IMGUI_ENABLE_TEST_ENGINE); they only run while
// ImGuiContext::TestEngineHookItems is set, that is while a recorder is installed.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData*) {
  if (g_recorder == nullptr || id == 0) return;
  RecordedItem item;
  item.id = id;
  item.min = bb.Min;
  item.max = bb.Max;
  item.window = ctx->CurrentWindow ? ctx->CurrentWindow->Name : "";
  g_recorder->items.push_back(std::move(item));
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  if (g_recorder == nullptr || label == nullptr) return;
  // Searching backwards gives a repeated id's label to its newest entry.
  for (auto it = g_recorder->items.rbegin(); it != g_recorder->items.rend(); ++it) {
    if (it->id == id) {
      it->label = visible_part(label);
      it->status_flags = flags;
      return;
    }
  }
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
