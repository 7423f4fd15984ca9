// The player keys. None of them is one of the window's own shortcuts: F11, Tab, M without a
// modifier, Ctrl+F, "/", Escape, Up, Down and Enter keep their meaning; Ctrl+M (mute) is not M.
#include "shell/player_keys.h"

#include "imgui.h"
#include "playback/player.h"
#include "ui/imgui_access.h"

namespace orbe {

namespace {

// As the window's shortcuts do: a modifier released in the same frame as the key still counts.
bool held(ImGuiKey modifier) { return ImGui::IsKeyDown(modifier) || ImGui::IsKeyReleased(modifier); }
bool no_modifier() {
  return !held(ImGuiMod_Ctrl) && !held(ImGuiMod_Shift) && !held(ImGuiMod_Alt) && !held(ImGuiMod_Super);
}
bool ctrl_only() { return held(ImGuiMod_Ctrl) && !held(ImGuiMod_Shift) && !held(ImGuiMod_Alt); }

struct PlayerKey {
  ImGuiKey key;
  bool ctrl;    // Ctrl held (and neither Shift nor Alt); otherwise no modifier at all
  bool repeat;  // held down, it acts again at the keyboard's repeat rate
  PlayerCommand command;
};

constexpr PlayerKey kPlayerKeys[] = {
    {ImGuiKey_Space, false, false, PlayerCommand::TogglePause},
    {ImGuiKey_LeftArrow, false, true, PlayerCommand::SeekBackward},
    {ImGuiKey_RightArrow, false, true, PlayerCommand::SeekForward},
    {ImGuiKey_9, false, true, PlayerCommand::VolumeDown},
    {ImGuiKey_0, false, true, PlayerCommand::VolumeUp},
    {ImGuiKey_M, true, false, PlayerCommand::ToggleMute},
    {ImGuiKey_A, false, false, PlayerCommand::NextAudioTrack},
    {ImGuiKey_L, false, false, PlayerCommand::NextSubtitleTrack},
};

}  // namespace

void apply_player_keys(PlayerApp& app) {
  if (!app.player_process || app.show_add_window || text_field_active()) return;
  for (const PlayerKey& k : kPlayerKeys) {
    if (!ImGui::IsKeyPressed(k.key, k.repeat)) continue;
    if (k.ctrl ? ctrl_only() : no_modifier()) control_player(app, k.command);
  }
}

}  // namespace orbe
