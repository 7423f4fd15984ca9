// The top bar: the current playlist and the registry's actions, the full-screen button at the
// right end. One horizontal row.
#include <algorithm>
#include <string>

#include "catalogue/catalogue.h"
#include "imgui.h"
#include "platform/folders.h"
#include "sources/jobs.h"
#include "sources/registry.h"
#include "ui/controls.h"
#include "ui/style.h"
#include "ui/widgets.h"
#include "views/full_screen.h"
#include "views/views.h"

namespace orbe {

namespace {

constexpr float kPlaylistComboWidth = 220.0f;
constexpr float kRenameFieldWidth = 120.0f;

const PlaylistEntry* selected_entry(const PlayerApp& app) {
  if (!app.selected_playlist || *app.selected_playlist >= app.playlists.size()) return nullptr;
  return &app.playlists[*app.selected_playlist];
}

void playlist_combo(PlayerApp& app, FrameRequests& requests) {
  const PlaylistEntry* current = selected_entry(app);
  if (views::begin_combo("##playlist_combo", pt(kPlaylistComboWidth))) {
    for (std::size_t i = 0; i < app.playlists.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const bool selected = app.selected_playlist && *app.selected_playlist == i;
      // Any row, the current one too, reloads that entry's file.
      if (views::selectable_label("##playlist_row", app.playlists[i].name, selected, views::kFillWidth))
        requests.picked_playlist = i;
      ImGui::PopID();
    }
    views::end_combo();
  }
  views::combo_preview(current ? std::string_view(current->name) : std::string_view("Nenhuma"));
}

void refresh_selected(PlayerApp& app) {
  const PlaylistEntry* entry = selected_entry(app);
  if (entry == nullptr) return;
  if (!entry->url) {
    const std::string name = entry->name;
    load_playlist_file(app, platform::text_to_path(entry->path));
    app.status_text = "Lista '" + name + "' recarregada do disco.";
  } else {
    RefreshJob job{entry->name, entry->path, *entry->url};
    app.status_text = "Sincronizando '" + job.name + "' com o servidor...";
    start_playlist_job(app, std::move(job));
  }
}

void rename_controls(PlayerApp& app) {
  if (!app.renaming_playlist) {
    if (views::button("✏ Renomear")) {
      if (const PlaylistEntry* entry = selected_entry(app)) {
        app.rename_buffer = entry->name;
        app.renaming_playlist = true;
      }
    }
    return;
  }
  views::text_field("##rename_field", nullptr, app.rename_buffer, pt(kRenameFieldWidth));
  ImGui::SameLine();
  if (views::button("💾")) {
    // The registry trims the text and keeps the old name when nothing is left.
    rename_playlist(app, app.rename_buffer);
    app.renaming_playlist = false;
  }
  ImGui::SameLine();
  if (views::button("✕")) app.renaming_playlist = false;
}

}  // namespace

void top_bar(PlayerApp& app, FrameHost& host, FrameRequests& requests) {
  views::InteractiveSize interactive;
  ImGui::AlignTextToFramePadding();
  label("📺 Lista:");
  ImGui::SameLine();
  playlist_combo(app, requests);

  // What needs a selection is shown only while an entry is selected.
  const bool has_selection = app.selected_playlist.has_value();
  if (has_selection) {
    ImGui::SameLine();
    if (views::button("🔄 Atualizar Lista")) refresh_selected(app);
  }
  ImGui::SameLine();
  if (views::button("➕ Adicionar Lista")) {
    app.show_add_window = true;
    app.add_error.reset();
  }
  if (has_selection) {
    ImGui::SameLine();
    rename_controls(app);
    ImGui::SameLine();
    if (views::button("🗑 Remover")) remove_playlist(app);
  }

  // The full-screen button at the right end of the row.
  const char* full_screen_text = app.full_screen ? "🗗 Janela" : "⛶ Tela Cheia";
  const ImGuiStyle& style = ImGui::GetStyle();
  const float width =
      std::max(ImGui::CalcTextSize(full_screen_text).x + style.FramePadding.x * 2.0f, pt(views::kMinInteractiveWidth));
  ImGui::SameLine();
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), right - width));
  if (views::button(full_screen_text)) toggle_full_screen(app, host);
}

}  // namespace orbe
