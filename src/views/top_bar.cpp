// The top bar: the current playlist and the registry's actions, the full-screen button at the
// right end. One horizontal row.
#include <algorithm>
#include <string>

#include "catalogue/catalogue.h"
#include "imgui.h"
#include "platform/folders.h"
#include "sources/jobs.h"
#include "sources/registry.h"
#include "text/bidi.h"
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

void playlist_combo(PlayerApp& app, FrameRequests& requests, float width) {
  const PlaylistEntry* current = selected_entry(app);
  if (views::begin_combo("##playlist_combo", width)) {
    for (std::size_t i = 0; i < app.playlists.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const bool selected = app.selected_playlist && *app.selected_playlist == i;
      // Any row, the current one too, reloads that entry's file.
      if (views::selectable_label("##playlist_row", text::shown_label(app.playlists[i].name), selected,
                                  views::kFillWidth))
        requests.picked_playlist = i;
      ImGui::PopID();
    }
    views::end_combo();
  }
  views::combo_preview(current ? text::shown_label(current->name) : std::string_view("Nenhuma"));
}

void refresh_selected(PlayerApp& app) {
  const PlaylistEntry* entry = selected_entry(app);
  if (entry == nullptr) return;
  if (!entry->url) {
    const std::string name = entry->name;
    const bool needs_address = !entry->sealed_url.empty();
    load_playlist_file(app, platform::text_to_path(entry->path));
    app.status_text = "Lista '" + name + "' recarregada do disco.";
    // Its address is in the file but could not be opened with the current key.
    if (needs_address)
      app.status_text +=
          " Seu endereço não pôde ser aberto com a chave atual: adicione a lista de novo para "
          "atualizá-la pelo servidor.";
  } else {
    RefreshJob job{entry->name, entry->path, *entry->url};
    app.status_text = "Sincronizando '" + job.name + "' com o servidor...";
    start_playlist_job(app, std::move(job));
  }
}

// How wide the row may make its shrinkable parts: the combo, and the buttons between it and the
// full-screen button (those that are shown), whose texts are then cut with an ellipsis.
struct RowFit {
  float combo = 0.0f;
  float button_share = 1.0f;  // of each button's own width
  float cap(const char* text) const { return button_share < 1.0f ? views::button_width(text) * button_share : 0.0f; }
};

constexpr float kPlaylistComboMinWidth = 120.0f;

const char* const kRefresh = "🔄 Atualizar Lista";
const char* const kAdd = "➕ Adicionar Lista";
const char* const kRename = "✏ Renomear";
const char* const kRemove = "🗑 Remover";

RowFit fit_row(const PlayerApp& app, const char* full_screen_text) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float gap = style.ItemSpacing.x;
  const bool has_selection = app.selected_playlist.has_value();
  float buttons = views::button_width(kAdd);
  int gaps = 3;  // label | combo | add | full screen
  if (has_selection) {
    buttons += views::button_width(kRefresh) + views::button_width(kRemove);
    buttons += app.renaming_playlist ? 0.0f : views::button_width(kRename);
    gaps += 3;
  }
  float fixed = ImGui::CalcTextSize("📺 Lista:").x + views::button_width(full_screen_text);
  if (has_selection && app.renaming_playlist) {
    fixed += pt(kRenameFieldWidth) + views::button_width("💾") + views::button_width("✕");
    gaps += 2;
  }
  const float avail = ImGui::GetContentRegionAvail().x;
  RowFit fit;
  fit.combo = pt(kPlaylistComboWidth);
  float overflow = fixed + buttons + fit.combo + gap * static_cast<float>(gaps) - avail;
  if (overflow <= 0.0f) return fit;
  const float from_combo = std::min(overflow, pt(kPlaylistComboWidth - kPlaylistComboMinWidth));
  fit.combo -= from_combo;
  overflow -= from_combo;
  if (overflow > 0.0f && buttons > 0.0f) fit.button_share = std::max(0.0f, (buttons - overflow) / buttons);
  return fit;
}

void rename_controls(PlayerApp& app, const RowFit& fit) {
  if (!app.renaming_playlist) {
    if (views::button(kRename, fit.cap(kRename))) {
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
  const char* full_screen_text = app.full_screen ? "🗗 Janela" : "⛶ Tela Cheia";
  // In a narrow window the combo and then the buttons give way; the full-screen button never does.
  const RowFit fit = fit_row(app, full_screen_text);
  ImGui::AlignTextToFramePadding();
  label("📺 Lista:");
  ImGui::SameLine();
  playlist_combo(app, requests, fit.combo);

  // What needs a selection is shown only while an entry is selected.
  const bool has_selection = app.selected_playlist.has_value();
  if (has_selection) {
    ImGui::SameLine();
    if (views::button(kRefresh, fit.cap(kRefresh))) refresh_selected(app);
  }
  // A refresh in progress can be stopped; the list on disk stays as it was.
  if (app.playlist_busy && app.job_receiver && app.job_receiver->refresh) {
    ImGui::SameLine();
    if (views::button("Cancelar")) cancel_playlist_job(app);
  }
  ImGui::SameLine();
  if (views::button(kAdd, fit.cap(kAdd))) {
    app.show_add_window = true;
    app.add_error.reset();
  }
  if (has_selection) {
    ImGui::SameLine();
    rename_controls(app, fit);
    ImGui::SameLine();
    if (views::button(kRemove, fit.cap(kRemove))) remove_playlist(app);
  }

  // The full-screen button at the right end of the row.
  const float width = views::button_width(full_screen_text);
  ImGui::SameLine();
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), right - width));
  if (views::button(full_screen_text)) toggle_full_screen(app, host);
}

}  // namespace orbe
