// The add-playlist window's content: the M3U tab (local file or web address) and the Xtream Codes
// tab, the error line and "Fechar". The frame cycle opens the window around it.
#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

#include "imgui.h"
#include "platform/folders.h"
#include "sources/jobs.h"
#include "sources/registry.h"
#include "sources/text.h"
#include "sources/xtream.h"
#include "text/bidi.h"
#include "text/unicode_text.h"
#include "ui/controls.h"
#include "ui/style.h"
#include "ui/widgets.h"
#include "views/views.h"

namespace orbe {

namespace {

constexpr float kCredentialWidth = 200.0f;
constexpr ImU32 kErrorColour = rgb(250, 90, 90);
constexpr ImU32 kFileNameColour = rgb(140, 190, 255);

// The name a picked file gives the list: its stem, or "Lista" when there is none.
std::string name_from_file(const std::filesystem::path& file) {
  // Only the last extension goes: "minha.lista.m3u" gives "minha.lista". A path ending in a
  // separator has no file name and so an empty stem.
  const std::filesystem::path stem = file.filename().stem();
  if (stem.empty()) return "Lista";
  return platform::path_to_unicode_text(stem).value_or("Lista");
}

// The spinner with its text, the bytes received so far once the transfer runs, and "Cancelar",
// which stops the download and keeps whatever list was there.
void busy_row(PlayerApp& app, const char* text) {
  spinner();
  ImGui::SameLine();
  // The text in the middle of the spinner's height.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (pt(kSpinnerSize) - ImGui::GetTextLineHeight()) * 0.5f));
  std::string line = text;
  if (const auto progress = playlist_job_progress(app)) line += progress_suffix(*progress);
  label(line);
  ImGui::SameLine();
  if (views::button("Cancelar")) cancel_playlist_job(app);
}

void pick_file(PlayerApp& app, FrameHost& host) {
  if (!host.pick_playlist_file) return;
  const platform::FileDialogResult result = host.pick_playlist_file();
  std::visit(
      [&](const auto& outcome) {
        using T = std::decay_t<decltype(outcome)>;
        // An outcome of neither type handled here changes nothing, so an earlier choice stays.
        if constexpr (std::is_same_v<T, platform::FilePicked>) {
          // Fills in the name only while the field is blank. A name taken from a first file
          // therefore stays when a second one is picked.
          if (unicode::trim(app.add_name).empty()) app.add_name = name_from_file(outcome.path);
          app.chosen_file = outcome.path;
        } else if constexpr (std::is_same_v<T, platform::FileDialogUnavailable>) {
          app.add_error = outcome.message;
        }
      },
      result);
}

void add_local_file(PlayerApp& app) {
  // The chosen file is used up by every click.
  const std::optional<std::filesystem::path> file = std::move(app.chosen_file);
  // Moving from an optional leaves it engaged, with a moved-from path inside. Without the reset
  // the next click would pass the check below with that leftover.
  app.chosen_file.reset();
  if (!file) {
    app.add_error = "Por favor, selecione um arquivo do computador.";
    return;
  }
  std::string name(unicode::trim(app.add_name));
  // Picking the file may have filled the name in, but the user can have cleared it since.
  if (name.empty()) name = name_from_file(*file);
  // The window closes only when the list was taken; otherwise it stays open with the name still in
  // its field, though the file has to be chosen again.
  if (add_or_update_playlist(app, std::move(name), *file, std::nullopt)) app.show_add_window = false;
}

void add_web_list(PlayerApp& app) {
  const std::string address(unicode::trim(app.m3u_url));
  std::string name(unicode::trim(app.add_name));
  if (name.empty()) name = "Lista Web";
  // Checked on the trimmed address, before a job exists, so a missing scheme is reported at once
  // and no download starts.
  if (!sources::has_web_scheme(address)) {
    app.add_error = "A URL deve iniciar com http:// ou https://";
    return;
  }
  // Unlike the local file, this only starts the work: the window stays open, and m3u_tab shows the
  // progress row while playlist_busy is set.
  start_playlist_job(app, WebListJob{address, std::move(name)});
}

void m3u_tab(PlayerApp& app, FrameHost& host) {
  label("Origem da lista M3U:");
  if (ImGui::RadioButton("📁 Arquivo Local (.m3u, .m3u8)", app.m3u_source_kind == M3uSourceKind::LocalFile))
    app.m3u_source_kind = M3uSourceKind::LocalFile;
  ImGui::SameLine();
  if (ImGui::RadioButton("🌐 Apenas a URL Web", app.m3u_source_kind == M3uSourceKind::WebUrl))
    app.m3u_source_kind = M3uSourceKind::WebUrl;
  space(8);

  label("Nome de Exibição da Lista:");
  // Both tabs edit app.add_name, so a name typed in one is still there in the other.
  views::text_field("##add_name", "Ex: Minha Lista M3U", app.add_name);
  space(6);

  // Read after the radio buttons have stored their click, so the matching fields appear in the
  // same frame. Neither branch clears the other's input, which is back after switching to and fro.
  if (app.m3u_source_kind == M3uSourceKind::LocalFile) {
    label("Arquivo no Computador:");
    if (views::button("📂 Escolher Arquivo do Disco...")) pick_file(app, host);
    if (app.chosen_file) {
      ImGui::SameLine();
      ImGui::AlignTextToFramePadding();
      // Shows the file name alone; chosen_file keeps the whole path, which add_local_file needs.
      label(text::shown_label(platform::path_to_unicode_text(app.chosen_file->filename()).value_or("")), kTextBody,
            kFileNameColour);
    }
    space(12);
    if (views::button("💾 Adicionar Lista Local")) add_local_file(app);
  } else {
    label("URL da Playlist M3U / M3U8:");
    views::text_field("##m3u_url", "https://exemplo.com/lista.m3u8", app.m3u_url);
    space(12);
    // While the flag is set the progress row takes the button's place, so no second download can
    // be started from here. xtream_tab tests the same flag, so a job started in one tab shows as
    // busy in both; adding a local file stays possible.
    if (!app.playlist_busy) {
      if (views::button("💾 Validar e Salvar URL")) add_web_list(app);
    } else {
      busy_row(app, "Validando URL e baixando playlist...");
    }
  }
}

void xtream_tab(PlayerApp& app) {
  label("Nome de Exibição:");
  views::text_field("##add_name", "Ex: Servidor VIP", app.add_name);
  space(6);
  ImGui::Checkbox("Tenho a URL completa do Xtream", &app.xtream_full_url_mode);
  space(6);

  // Picks only which fields are shown. The button below calls connect_xtream in either mode, with
  // the fields and the mode handed over inside app.
  if (app.xtream_full_url_mode) {
    label("URL Completa do Xtream:");
    views::text_field("##xtream_full_url", "http://servidor.com:8080/get.php?username=...&password=...",
                      app.xtream_full_url);
  } else {
    label("Servidor / Host (URL com porta):");
    views::text_field("##xtream_host", "Ex: http://servidor.com:8080", app.xtream_host);
    space(4);
    // A group counts as one item in the layout, so SameLine puts the whole password column, label
    // and field, beside the user column. Without the groups it would continue from the user field
    // alone.
    ImGui::BeginGroup();
    label("Usuário:");
    views::text_field("##xtream_user", nullptr, app.xtream_user, pt(kCredentialWidth));
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    label("Senha:");
    views::text_field("##xtream_password", nullptr, app.xtream_password, pt(kCredentialWidth),
                      ImGuiInputTextFlags_Password);
    ImGui::EndGroup();
  }

  space(12);
  if (!app.playlist_busy) {
    if (views::button("⚡ Conectar e Salvar")) connect_xtream(app);
  } else {
    busy_row(app, "Validando conexão com servidor Xtream...");
  }
}

}  // namespace

// Builds the content anew each frame, and the order carries clicks through within that frame: the
// tab labels set add_tab before the body is chosen, and the error line comes after the body, so an
// error set by a button there is shown at once.
void add_playlist_window(PlayerApp& app, FrameHost& host) {
  views::InteractiveSize interactive;
  if (views::selectable_label("##tab_m3u", "📺 Playlist M3U / M3U8", app.add_tab == AddTab::M3uTab))
    app.add_tab = AddTab::M3uTab;
  ImGui::SameLine();
  if (views::selectable_label("##tab_xtream", "⚡ Xtream Codes", app.add_tab == AddTab::XtreamTab))
    app.add_tab = AddTab::XtreamTab;
  ImGui::Separator();
  space(8);

  if (app.add_tab == AddTab::M3uTab)
    m3u_tab(app, host);
  else
    xtream_tab(app);

  if (app.add_error) {
    space(8);
    // A wrap position of 0 means the right edge of the window's content, so a long message breaks
    // into lines instead of running past it.
    ImGui::PushTextWrapPos(0.0f);
    label("❌ " + *app.add_error, 13.0f, kErrorColour);
    ImGui::PopTextWrapPos();
  }

  space(14);
  ImGui::Separator();
  if (views::button("Fechar")) {
    // A running job goes on; its outcome is still applied when it arrives.
    app.show_add_window = false;
    app.playlist_busy = false;
  }
}

}  // namespace orbe
