/*
 * Switches full-screen mode and decides when the channel panel shows over it. Both mode functions
 * set the flag in the app state first, then pass it to the host if it offers a command. The
 * pointer rule reads that flag and opens or hides the panel, while the header's buttons change the
 * same pin and shown flags.
 */
#include "views/full_screen.h"

#include <algorithm>
#include <chrono>

#include "imgui.h"
#include "ui/controls.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orbe {

void toggle_full_screen(PlayerApp& app, FrameHost& host) {
  app.full_screen = !app.full_screen;
  if (host.set_full_screen) host.set_full_screen(app.full_screen);
}

void leave_full_screen(PlayerApp& app, FrameHost& host) {
  app.full_screen = false;
  if (host.set_full_screen) host.set_full_screen(false);
}

void watch_pointer(PlayerApp& app, std::optional<float> pointer_x) {
  if (!app.full_screen) {
    // The pin is left alone here, so it outlasts a spell outside full screen.
    app.panel_shown = false;
    app.pointer_away_since.reset();
    return;
  }
  // An unknown position changes nothing: a shown panel stays, and a running away-time keeps
  // counting.
  if (!pointer_x) return;
  const float x = *pointer_x;
  if (app.panel_shown) {
    if (app.panel_pinned) return;
    // Wider than the reveal edge on purpose: at x = 300 an open panel stays open, but a closed one
    // does not open.
    if (x <= kReachLimit) {
      app.pointer_away_since.reset();
      return;
    }
    const auto now = app.now();
    if (!app.pointer_away_since) {
      app.pointer_away_since = now;
      return;
    }
    // Strictly more than the delay, compared in the clock's own units.
    if (now - *app.pointer_away_since > kHideDelay) {
      app.panel_shown = false;
      app.pointer_away_since.reset();
    }
    return;
  }
  if (x <= kRevealEdge) {
    app.panel_shown = true;
    app.pointer_away_since.reset();
  }
}

void full_screen_header(PlayerApp& app) {
  views::InteractiveSize interactive;
  const ImGuiStyle& style = ImGui::GetStyle();
  const char* pin = app.panel_pinned ? "📌 Fixado" : "📌 Fixar";
  const char* hide = "✕ Ocultar";
  const float row_top = ImGui::GetCursorPosY();
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  const float button_height = ImGui::GetFrameHeight();
  ImGui::PushFont(nullptr, kTextHeading);
  const float heading_height = ImGui::GetTextLineHeight();
  ImGui::PopFont();
  const float row_height = std::max(heading_height, button_height);

  // Centres the heading in the taller of the two heights: 20 in a row of 30 starts 5 down.
  ImGui::SetCursorPosY(row_top + (row_height - heading_height) * 0.5f);
  label("📺 Menu & Canais", kTextHeading, ImGui::GetColorU32(ImGuiCol_Text));

  // Right to left: "✕ Ocultar" at the far right, the pin to its left, vertically centred.
  auto width_of = [&](const char* text) {
    return std::max(ImGui::CalcTextSize(text).x + style.FramePadding.x * 2, pt(views::kMinInteractiveWidth));
  };
  const float hide_width = width_of(hide);
  const float pin_width = width_of(pin);
  const float y = row_top + (row_height - button_height) * 0.5f;
  ImGui::SameLine(right - hide_width - style.ItemSpacing.x - pin_width);
  // Must follow SameLine, which puts the cursor back at the previous item's height.
  ImGui::SetCursorPosY(y);
  if (views::button(pin)) app.panel_pinned = !app.panel_pinned;
  ImGui::SameLine(right - hide_width);
  ImGui::SetCursorPosY(y);
  // Works on a pinned panel too, and the pin stays set for the next reveal.
  if (views::button(hide)) app.panel_shown = false;
  ImGui::SetCursorPosY(row_top + row_height + style.ItemSpacing.y);
  ImGui::Separator();
}

}  // namespace orbe
