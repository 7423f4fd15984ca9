#pragma once
// Drives the real frame code without a window or GPU: a Dear ImGui context of its own, the real
// `update` called frame by frame with synthetic mouse, keyboard and text input, and the items of
// each frame recorded so that a test can find a widget by its visible label.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"
#include "shell/frame.h"
#include "state/app.h"
#include "ui/item_hooks.h"

using namespace orbe;

class FrameDriver {
 public:
  explicit FrameDriver(ImVec2 window_size = ImVec2(1120, 680));
  ~FrameDriver();
  FrameDriver(const FrameDriver&) = delete;
  FrameDriver& operator=(const FrameDriver&) = delete;

  // Runs `update` once for `app` (dt seconds of toolkit time pass per frame).
  void frame(PlayerApp& app, float dt = 1.0f / 60.0f);
  void frames(PlayerApp& app, int count);

  // Synthetic input; each takes effect in the next frame.
  void move_mouse(ImVec2 pos);
  void mouse_outside();
  void mouse_button(bool down, int button = 0);
  void key(ImGuiKey key, bool down);
  void key_mods(bool ctrl, bool shift, bool alt, bool super);
  void type(std::string_view utf8);
  void resize(ImVec2 size);

  // Whole gestures, each running the frames it needs.
  void click_at(PlayerApp& app, ImVec2 pos);
  void double_click_at(PlayerApp& app, ImVec2 pos);
  void press(PlayerApp& app, ImGuiKey key, ImGuiKeyChord mods = 0);
  // Clicks the item whose visible label is `label` in the last frame; false when there is none.
  bool click(PlayerApp& app, std::string_view label);
  bool double_click(PlayerApp& app, std::string_view label);

  // The last frame's recorded items.
  const std::vector<RecordedItem>& items() const { return last_items_; }
  const RecordedItem* find(std::string_view label) const;
  // All items whose label starts with `prefix`.
  std::vector<const RecordedItem*> find_prefix(std::string_view prefix) const;
  bool has_label(std::string_view label) const { return find(label) != nullptr; }
  // Rectangle of a region window ("##top_panel", "##channel_panel", ...), if it was drawn.
  std::optional<std::pair<ImVec2, ImVec2>> window_rect(const char* name) const;
  // Position of a window in the display order (higher is drawn later, on top); -1 if unknown.
  int display_order(const char* name) const;

  FrameHost host;
  std::vector<bool> full_screen_commands;  // every viewport command sent, in order
  std::optional<platform::FileDialogResult> next_file_dialog_result;
  int file_dialog_calls = 0;

 private:
  ImGuiContext* context_ = nullptr;
  ImGuiContext* previous_context_ = nullptr;
  ItemRecorder recorder_;
  std::vector<RecordedItem> last_items_;
};
