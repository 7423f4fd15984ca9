// The channel panel: kind tabs, category combo, search row, count line and the item list.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/visual_names.h"
#include "imgui.h"
#include "ui/controls.h"
#include "ui/item_hooks.h"
#include "ui/style.h"
#include "ui/widgets.h"
#include "views/item_list.h"
#include "views/views.h"

namespace orbe {

namespace {

constexpr float kSearchButtonRoom = 60.0f;
constexpr float kComboInset = 8.0f;
constexpr float kTabTextFloor = 10.0f;  // points

void kind_tabs(PlayerApp& app) {
  struct Tab {
    const char* id;
    const char* prefix;
    MediaKind kind;
    std::size_t count;
  };
  const Tab tabs[] = {
      {"##tab_channels", "📺 Canais (", MediaKind::Channel, app.catalogue.channel_count()},
      {"##tab_movies", "🎬 Filmes (", MediaKind::Movie, app.catalogue.movie_count()},
      {"##tab_series", "🍿 Séries (", MediaKind::Series, app.catalogue.series_count()},
  };
  std::string texts[3];
  float text_total = 0.0f;
  for (std::size_t i = 0; i < 3; ++i) {
    texts[i] = views::counted(tabs[i].prefix, tabs[i].count, ")");
    text_total += ImGui::CalcTextSize(texts[i].c_str()).x;
  }
  // In a narrow panel the tabs' text gets smaller, down to a readable floor; only below that is
  // it cut, each tab taking a third of the row.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float padding = style.FramePadding.x * 2.0f * 3.0f + style.ItemSpacing.x * 2.0f;
  const float avail = ImGui::GetContentRegionAvail().x;
  float text_size = kTextBody;
  float width = views::kFitText;
  if (text_total > 0.0f && text_total + padding > avail) {
    // Glyphs do not scale exactly with the size: measured again at each step down.
    const auto total_at = [&](float points) {
      float total = 0.0f;
      for (const std::string& text : texts) total += views::text_width(text, points);
      return total;
    };
    text_size = std::max(kTabTextFloor, kTextBody * (avail - padding) / text_total);
    while (text_size > kTabTextFloor && total_at(text_size) + padding > avail)
      text_size = std::max(kTabTextFloor, text_size - 0.25f);
    if (total_at(text_size) + padding > avail) width = (avail - style.ItemSpacing.x * 2.0f) / 3.0f;
  }
  TextSize size(text_size);
  bool first = true;
  std::optional<MediaKind> clicked;
  for (std::size_t i = 0; i < 3; ++i) {
    const Tab& tab = tabs[i];
    if (!first) ImGui::SameLine();
    first = false;
    const bool current = app.catalogue.kind() == tab.kind;
    if (views::selectable_label(tab.id, texts[i], current, width) && !current) clicked = tab.kind;
  }
  if (clicked) select_kind(app, *clicked);
}

void category_combo(PlayerApp& app) {
  // A choice is held until the combo has been laid out, then applied.
  std::optional<std::string> choice;
  const float width = ImGui::GetContentRegionAvail().x - pt(kComboInset);
  if (views::begin_combo("##cat_combo_selector", width)) {
    if (views::selectable_label("##all_categories", "🌟 Todas as Categorias", app.catalogue.category().empty(),
                                views::kFillWidth))
      choice = std::string();
    ImGui::Separator();
    // The popup shows a few rows at a time; only those are built.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(app.catalogue.categories().size()));
    std::string text;
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const CategoryCount& category = app.catalogue.categories()[static_cast<std::size_t>(i)];
        text.assign(shown_category(app.catalogue, category.text))
            .append(" (")
            .append(std::to_string(category.count))
            .append(")");
        ImGui::PushID(i);
        if (views::selectable_label("##category_row", text, category.text == app.catalogue.category(),
                                    views::kFillWidth))
          choice = category.text;
        ImGui::PopID();
      }
    }
    views::end_combo();
  }
  if (app.catalogue.category().empty())
    views::combo_preview(views::counted("📁 Todas as Categorias (", app.catalogue.categories().size(), ")"));
  else
    views::combo_preview("📁 Categoria: " + std::string(shown_category(app.catalogue, app.catalogue.category())));
  if (choice) select_category(app, std::move(*choice));
}

void search_row(PlayerApp& app) {
  ImGui::AlignTextToFramePadding();
  label("🔍");
  ImGui::SameLine();
  if (app.focus_search) {
    ImGui::SetKeyboardFocusHere();
    app.focus_search = false;
  }
  const std::string before = app.search_text;
  const float width = std::max(ImGui::GetContentRegionAvail().x - pt(kSearchButtonRoom), pt(20));
  const bool changed =
      views::text_field("##search_field", "Buscar canal, filme ou série... (Ctrl+F)", app.search_text, width);
  // While the field is edited the tab's search names are made ready (once per list and tab, a
  // few milliseconds per hundred thousand entries), so that no keystroke waits for them.
  if (ImGui::IsItemActive()) prepare_search(app);
  if (changed || app.search_text != before) rebuild_filter(app);
  // Tested after the field, so the button is there in the frame of the first character.
  if (!app.search_text.empty()) {
    ImGui::SameLine();
    if (views::button("✕")) {
      app.search_text.clear();
      rebuild_filter(app);
    }
  }
}

// A text in the middle of the rest of the panel.
void centred_text(const char* text) {
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 size = ImGui::CalcTextSize(text);
  const ImVec2 start = ImGui::GetCursorPos();
  ImGui::SetCursorPos(
      ImVec2(start.x + std::max(0.0f, (avail.x - size.x) * 0.5f), start.y + std::max(0.0f, (avail.y - size.y) * 0.5f)));
  label(text);
}

}  // namespace

void channel_panel(PlayerApp& app, FrameRequests& requests) {
  views::InteractiveSize interactive;
  space(2);
  kind_tabs(app);
  space(4);
  category_combo(app);
  space(4);
  search_row(app);
  label(views::counted("Exibindo: ", app.catalogue.filtered().size(), " itens encontrados"), 11.0f, rgb(160, 160, 160));
  ImGui::Separator();

  if (app.catalogue.items().empty()) {
    centred_text("Nenhum item carregado nesta lista.");
  } else if (app.catalogue.filtered().empty()) {
    centred_text("Nenhum item encontrado com os filtros atuais.");
  } else {
    views::item_list(app, requests);
  }
}

}  // namespace orbe
