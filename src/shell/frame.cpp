#include <chrono>

#include "catalogue/catalogue.h"
#include "imgui.h"
#include "playback/player.h"
#include "shell/frame.h"
#include "shell/player_keys.h"
#include "shell/regions.h"
#include "sources/jobs.h"
#include "sources/registry.h"
#include "text/bidi.h"
#include "ui/imgui_access.h"
#include "ui/style.h"
#include "ui/widgets.h"
#include "views/full_screen.h"
#include "views/views.h"

namespace orbe {

namespace {

bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(key, false); }
bool pressed_repeat(ImGuiKey key) { return ImGui::IsKeyPressed(key, true); }
// A modifier counts as held for a key pressed in this frame also when its release came in the same
// frame: Dear ImGui takes in a whole poll's changes of different keys at once, so a quick Ctrl+F
// on a busy machine can arrive as "F down, Ctrl up" together.
bool held(ImGuiKey modifier) { return ImGui::IsKeyDown(modifier) || ImGui::IsKeyReleased(modifier); }
bool no_modifier() {
  return !held(ImGuiMod_Ctrl) && !held(ImGuiMod_Shift) && !held(ImGuiMod_Alt) && !held(ImGuiMod_Super);
}

// Step 2: the keyboard table, each row tested in order; several can act in one frame.
void apply_shortcuts(PlayerApp& app, FrameHost& host) {
  if (pressed(ImGuiKey_F11)) toggle_full_screen(app, host);

  if (app.full_screen && (pressed(ImGuiKey_Tab) || (pressed(ImGuiKey_M) && no_modifier())))
    app.panel_shown = !app.panel_shown;

  // Keys that are also typed into text fields ("/" is in every web address, Enter ends an entry)
  // stay with the field while one is being edited. Checked before this frame's widgets are built,
  // so it is the field that held the keyboard until now.
  const bool editing_text = text_field_active();
  const bool slash = pressed(ImGuiKey_Slash) && no_modifier() && !editing_text;
  if ((pressed(ImGuiKey_F) && (held(ImGuiMod_Ctrl) || held(ImGuiMod_Super))) || slash) {
    app.focus_search = true;
    if (app.full_screen) app.panel_shown = true;
  }

  if (pressed(ImGuiKey_Escape)) {
    // Escape belongs to these rules, also while a text field is being edited: the field is left
    // here, before it is built, so it neither puts its old text back nor writes its edit buffer
    // over what the rules below change.
    end_text_edit();
    if (!app.search_text.empty()) {
      app.search_text.clear();
      rebuild_filter(app);
    } else if (app.full_screen && app.panel_shown) {
      app.panel_shown = false;
    } else if (app.full_screen) {
      leave_full_screen(app, host);
    }
  }

  if (!app.catalogue.filtered().empty()) {
    const auto& rows = app.catalogue.filtered();
    const bool down = pressed_repeat(ImGuiKey_DownArrow);
    const bool up = pressed_repeat(ImGuiKey_UpArrow);
    if (down || up) {
      if (!app.selected_item) {
        app.selected_item = rows.front();
        app.reveal_row = 0;
      } else {
        std::size_t pos = 0;
        while (pos < rows.size() && rows[pos] != *app.selected_item) ++pos;
        if (pos < rows.size()) {
          if (down && pos + 1 < rows.size()) ++pos;
          if (up && pos > 0) --pos;
          app.selected_item = rows[pos];
          app.reveal_row = pos;
        }
      }
    }
  }

  if ((pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeypadEnter)) && !editing_text && app.selected_item)
    play_item(app, *app.selected_item);
}

bool video_shown(const PlayerApp& app) { return app.video_host && app.video_host->shown; }

// The pointer's horizontal position in points. Over the shown video Dear ImGui knows none (the
// player's window has the pointer), so in full screen, where the pointer rule needs it, the
// system is asked.
std::optional<float> pointer_x_points(const PlayerApp& app, const FrameHost& host) {
  if (app.full_screen && video_shown(app) && host.query_pointer) {
    const std::optional<platform::PointerPosition> position = host.query_pointer();
    if (!position) return std::nullopt;
    return static_cast<float>(position->x) / pixels_per_point();
  }
  const ImGuiIO& io = ImGui::GetIO();
  if (!ImGui::IsMousePosValid(&io.MousePos)) return std::nullopt;
  return (io.MousePos.x - ImGui::GetMainViewport()->Pos.x) / pixels_per_point();
}

void central_area(PlayerApp& app, FrameRequests& requests, const ImVec2& content_min, const ImVec2& content_max) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The whole content rectangle responds to clicks: one hides an unpinned panel in full screen.
  ImGui::SetCursorScreenPos(content_min);
  const ImVec2 size = content_max - content_min;
  if (size.x > 0 && size.y > 0) {
    ImGui::SetNextItemAllowOverlap();
    if (ImGui::InvisibleButton("##central_click", size) && app.full_screen && app.panel_shown && !app.panel_pinned)
      app.panel_shown = false;
    ImGui::SetCursorScreenPos(content_min);
  }
  // Backdrop.
  draw->AddRectFilled(content_min, content_max, rgb(10, 10, 10));
  // Marker strip where the hidden panel can be called back.
  if (app.full_screen && !app.panel_shown)
    draw->AddRectFilled(content_min, content_min + pt(16, 100), rgb(80, 140, 240, 40));

  player_area(app, requests);

  const float f = pixels_per_point();
  const ImVec2 origin = ImGui::GetMainViewport()->Pos;
  place_video_host(app,
                   PointRect{(content_min.x - origin.x) / f, (content_min.y - origin.y) / f,
                             (content_max.x - origin.x) / f, (content_max.y - origin.y) / f},
                   f);
}

}  // namespace

void update(PlayerApp& app, FrameHost& host) {
  FrameRequests requests;

  // 1. The current job's outcome.
  poll_playlist_job(app);
  // 2. Keyboard shortcuts.
  apply_shortcuts(app, host);
  // The player keys, once what the player reported since the last frame has been taken in.
  pump_player_controls(app);
  apply_player_keys(app);
  // 3. The full-screen pointer watch.
  watch_pointer(app, pointer_x_points(app, host));
  // 4. The player monitor.
  if (app.player_process) monitor_player(app);
  // 5. The video host window, once the main window's handle is known.
  if (!app.video_host) create_video_host(app, host.native_window);

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  RegionLayout layout(viewport->Pos, viewport->Size);

  // 6. Top panel.
  if (!app.full_screen) {
    layout.begin_top("##top_panel", kTopBarMargins, kStripMinHeight);
    top_bar(app, host, requests);
    layout.end();
    if (requests.picked_playlist && *requests.picked_playlist < app.playlists.size())
      select_playlist(app, *requests.picked_playlist);
  }

  // 7. Status line.
  if (!app.full_screen) {
    layout.begin_bottom("##status_panel", kStatusLineMargins, kStripMinHeight);
    label(text::shown_label(app.status_text), 12.0f, rgb(160, 160, 160));
    layout.end();
  }

  // 8. Channel panel.
  if (!app.full_screen || app.panel_shown) {
    layout.begin_left("##channel_panel", kChannelPanelMargins, kChannelPanelWidths);
    if (app.full_screen) full_screen_header(app);
    channel_panel(app, requests);
    layout.end();
    if (requests.selection_request) app.selected_item = *requests.selection_request;
    if (requests.play_request) play_item(app, *requests.play_request);
  }

  // 9. Central area.
  layout.begin_central("##central_panel", kCentralMargins);
  central_area(app, requests, layout.content_min(), layout.content_max());
  layout.end();
  if (requests.retry_request) play_item(app, *requests.retry_request);

  // 10. The add-playlist window over a dimmed interface.
  if (app.show_add_window) {
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##dim_layer", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar(2);
    // Above every region (they never come to the front themselves), below the add window.
    bring_current_window_to_front();
    ImGui::GetWindowDrawList()->AddRectFilled(viewport->Pos, viewport->Pos + viewport->Size, rgb(0, 0, 0, 175));
    // The add window's shadow, under it and over the dimming.
    const ImVec2 add_size = pt(480, 320);
    const ImVec2 add_min = viewport->GetCenter() - add_size * 0.5f;
    soft_shadow(ImGui::GetWindowDrawList(), add_min, add_min + add_size, ImVec2(10, 20), 15, 96);
    ImGui::End();

    if (pressed(ImGuiKey_Escape)) {
      app.show_add_window = false;
      app.playlist_busy = false;
    } else {
      ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
      ImGui::SetNextWindowSize(add_size, ImGuiCond_Always);
      ImGui::Begin("➕ Adicionar Nova Playlist###add_playlist_window", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings);
      bring_current_window_to_front();
      add_playlist_window(app, host);
      ImGui::End();
    }
  }

  // 11. Frames on demand.
  bool connecting = false;
  if (app.player_process && app.play_started_at) {
    const std::chrono::duration<float> age = app.now() - *app.play_started_at;
    connecting = age.count() <= kConnectingFramesSeconds;
  }
  // Also while the player's answer to a key is awaited, so that it is seen without more input.
  host.redraw_requested = connecting || app.playlist_busy || player_controls_follow_up(app);
  // Nothing tells the window of the pointer over the video: while it covers the full screen, the
  // pointer is looked at again at a low rate, so the panel shows and hides as over our drawing.
  host.pointer_poll = app.full_screen && video_shown(app);
}

}  // namespace orbe
