#include "views/views.h"
#include "imgui.h"
#include "shell/full_screen.h"

// Placeholder until the top bar lands.
void top_bar(PlayerApp& app, FrameHost& host, FrameRequests&) {
  ImGui::TextUnformatted("📺 Lista:");
  ImGui::SameLine();
  if (ImGui::Button("➕ Adicionar Lista")) {
    app.show_add_window = true;
    app.add_error.reset();
  }
  ImGui::SameLine();
  if (ImGui::Button("⛶ Tela Cheia")) toggle_full_screen(app, host);
}
