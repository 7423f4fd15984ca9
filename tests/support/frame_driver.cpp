/*
 * Runs the real user interface without a window or renderer, in an ImGui context of its own. The
 * input methods only queue events or change settings; frame() then runs one pass of update(),
 * records the items it shows and keeps a copy of them. Lookups and clicks by label work on that
 * copy, so at least one frame must have run before they can find anything. Methods that use ImGui
 * first make this driver's context current, so another context may be active between calls.
 */
#include "support/frame_driver.h"

#include "imgui.h"
#include "ui/fonts.h"
#include "ui/imgui_access.h"
#include "ui/style.h"

using namespace orbe;

FrameDriver::FrameDriver(ImVec2 window_size) {
  previous_context_ = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Promises ImGui that texture requests will be served, which the loop at the end of frame()
  // does.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  io.DisplaySize = window_size;
  io.DeltaTime = 1.0f / 60.0f;
  // Without an ini file no window positions are loaded or saved, so one test cannot affect the
  // next.
  io.IniFilename = nullptr;
  set_pixels_per_point(1.0f);
  setup_fonts();
  apply_visual_style();
  // Both callbacks hold this, so the host must not be used after the driver is gone.
  host.set_full_screen = [this](bool on) { full_screen_commands.push_back(on); };
  host.pick_playlist_file = [this]() -> platform::FileDialogResult {
    ++file_dialog_calls;
    if (next_file_dialog_result) {
      // A prepared result is used once. It is copied out before the reset, and later calls report
      // a cancelled dialog until a new one is set.
      auto result = *next_file_dialog_result;
      next_file_dialog_result.reset();
      return result;
    }
    return platform::FileDialogCancelled{};
  };
}

FrameDriver::~FrameDriver() {
  ImGui::SetCurrentContext(context_);
  // The recorder is a member, so it is detached before it disappears.
  set_item_recorder(nullptr);
  ImGui::DestroyContext(context_);
  // The context that was current at construction must still exist here, so nested drivers have to
  // end in reverse order.
  ImGui::SetCurrentContext(previous_context_);
}

void FrameDriver::frame(PlayerApp& app, float dt) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = dt;
  // Starts empty each time, so lookups see only what this frame showed.
  recorder_.items.clear();
  set_item_recorder(&recorder_);
  ImGui::NewFrame();
  update(app, host);
  ImGui::Render();
  set_item_recorder(nullptr);
  // Nothing is drawn: every texture request is simply marked as done.
  for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
    if (tex->Status == ImTextureStatus_WantCreate || tex->Status == ImTextureStatus_WantUpdates) {
      // Any valid ID will do, since nothing ever samples the texture.
      tex->SetTexID(static_cast<ImTextureID>(1));
      tex->SetStatus(ImTextureStatus_OK);
    } else if (tex->Status == ImTextureStatus_WantDestroy) {
      tex->SetTexID(ImTextureID_Invalid);
      tex->SetStatus(ImTextureStatus_Destroyed);
    }
  }
  // Replaces the items that find() and find_prefix() point into, so their results are valid only
  // until the next frame.
  last_items_ = recorder_.items;
}

void FrameDriver::frames(PlayerApp& app, int count) {
  for (int i = 0; i < count; ++i) frame(app);
}

void FrameDriver::move_mouse(ImVec2 pos) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().AddMousePosEvent(pos.x, pos.y);
}

// -FLT_MAX is ImGui's value for having no mouse position.
void FrameDriver::mouse_outside() {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
}

void FrameDriver::mouse_button(bool down, int button) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().AddMouseButtonEvent(button, down);
}

void FrameDriver::key(ImGuiKey k, bool down) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().AddKeyEvent(k, down);
}

// All four states are sent, so a modifier left false is released.
void FrameDriver::key_mods(bool ctrl, bool shift, bool alt, bool super) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.AddKeyEvent(ImGuiMod_Ctrl, ctrl);
  io.AddKeyEvent(ImGuiMod_Shift, shift);
  io.AddKeyEvent(ImGuiMod_Alt, alt);
  io.AddKeyEvent(ImGuiMod_Super, super);
}

void FrameDriver::type(std::string_view utf8) {
  ImGui::SetCurrentContext(context_);
  // The copy supplies the terminating zero that a string_view may lack.
  ImGui::GetIO().AddInputCharactersUTF8(std::string(utf8).c_str());
}

void FrameDriver::resize(ImVec2 size) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().DisplaySize = size;
}

// Hovering, pressing and releasing get a frame each, because widgets react to the change from one
// frame to the next.
void FrameDriver::click_at(PlayerApp& app, ImVec2 pos) {
  move_mouse(pos);
  frame(app);
  mouse_button(true);
  frame(app);
  mouse_button(false);
  frame(app);
}

// The second press comes two frames after the first at the same spot, so it counts as a double
// click while the frames are short.
void FrameDriver::double_click_at(PlayerApp& app, ImVec2 pos) {
  move_mouse(pos);
  frame(app);
  mouse_button(true);
  frame(app);
  mouse_button(false);
  frame(app);
  mouse_button(true);
  frame(app);
  mouse_button(false);
  frame(app);
}

void FrameDriver::press(PlayerApp& app, ImGuiKey k, ImGuiKeyChord mods) {
  const bool ctrl = (mods & ImGuiMod_Ctrl) != 0;
  const bool shift = (mods & ImGuiMod_Shift) != 0;
  const bool alt = (mods & ImGuiMod_Alt) != 0;
  const bool super = (mods & ImGuiMod_Super) != 0;
  // Modifiers go down before the key, so the key press is already seen as part of the chord. The
  // last frame lets the interface see the release.
  if (mods != 0) key_mods(ctrl, shift, alt, super);
  key(k, true);
  frame(app);
  key(k, false);
  if (mods != 0) key_mods(false, false, false, false);
  frame(app);
}

// The first match in recording order wins if a label occurs more than once.
const RecordedItem* FrameDriver::find(std::string_view label) const {
  for (const auto& item : last_items_)
    if (item.label == label) return &item;
  return nullptr;
}

std::vector<const RecordedItem*> FrameDriver::find_prefix(std::string_view prefix) const {
  std::vector<const RecordedItem*> out;
  for (const auto& item : last_items_)
    if (item.label.compare(0, prefix.size(), prefix) == 0) out.push_back(&item);
  return out;
}

bool FrameDriver::click(PlayerApp& app, std::string_view label) {
  const RecordedItem* item = find(label);
  if (item == nullptr) return false;
  // The centre is computed before click_at runs its frames, which replace the list that item
  // points into.
  click_at(app, ImVec2((item->min.x + item->max.x) * 0.5f, (item->min.y + item->max.y) * 0.5f));
  return true;
}

bool FrameDriver::double_click(PlayerApp& app, std::string_view label) {
  const RecordedItem* item = find(label);
  if (item == nullptr) return false;
  double_click_at(app, ImVec2((item->min.x + item->max.x) * 0.5f, (item->min.y + item->max.y) * 0.5f));
  return true;
}

// A window that is known but not active in the current frame counts as absent.
std::optional<std::pair<ImVec2, ImVec2>> FrameDriver::window_rect(const char* name) const {
  ImGui::SetCurrentContext(context_);
  const auto facts = window_info(name);
  if (!facts || !facts->active) return std::nullopt;
  return std::make_pair(facts->min, facts->max);
}

// Unlike window_rect, this also answers for inactive windows; -1 means the name is unknown.
int FrameDriver::display_order(const char* name) const {
  ImGui::SetCurrentContext(context_);
  const auto facts = window_info(name);
  return facts ? facts->display_index : -1;
}
