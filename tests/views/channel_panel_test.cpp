// The channel panel: tabs, category combo, search row, count line, the two empty texts and the
// virtualised list with its row reactions.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "imgui.h"
#include "ui/imgui_access.h"
#include "views/item_list.h"
#include "views_fixture.h"

using namespace orbe;

namespace {

using views_test::kSmallPlaylist;

constexpr const char* kPanel = "##channel_panel";
constexpr const char* kList = views_test::kItemList;
// Dear ImGui's own name for the popup of a combo that is not nested in another one.
constexpr const char* kComboPopup = "##Combo_00";
constexpr const char* kSearchHint = "Buscar canal, filme ou série... (Ctrl+F)";
// Distance from the top of one row to the top of the next: a row of 36 and a gap of 3.
constexpr float kPitch = 39.0f;

class ChannelPanelTest : public views_test::ViewsTest {
 protected:
  // Collects every match, since a category or "▶" appears once per row. The pointers lead into the
  // items of the last frame, so they must be used before another frame runs.
  std::vector<const RecordedItem*> list_items(const std::string& label) const {
    std::vector<const RecordedItem*> out;
    // Only the start of the window name is compared, so a suffix after kList does not matter.
    for (const auto& item : driver.items())
      if (item.label == label && item.window.rfind(kList, 0) == 0) out.push_back(&item);
    return out;
  }
};

TEST_F(ChannelPanelTest, EmptyCatalogueShowsZerosAndTheNothingLoadedText) {
  driver.frames(app, 2);
  for (const char* text : {"📺 Canais (0)", "🎬 Filmes (0)", "🍿 Séries (0)", "📁 Todas as Categorias (0)",
                           "Exibindo: 0 itens encontrados", "Nenhum item carregado nesta lista."})
    EXPECT_TRUE(find_in(kPanel, text)) << text;
  // The panel has two different empty texts; with nothing loaded, the one about filters would
  // mislead.
  EXPECT_FALSE(find_in(kPanel, "Nenhum item encontrado com os filtros atuais."));

  // The text sits in the middle of what the panel has left below the separator.
  const RecordedItem* empty = find_in(kPanel, "Nenhum item carregado nesta lista.");
  const RecordedItem* count = find_in(kPanel, "Exibindo: 0 itens encontrados");
  const auto panel = driver.window_rect(kPanel);
  ASSERT_TRUE(panel);
  EXPECT_NEAR((empty->min.x + empty->max.x) * 0.5f, (panel->first.x + panel->second.x) * 0.5f, 2.0f);
  // The free area is measured from the bottom of the count line, not from the separator below it,
  // so the vertical tolerance is wider than the horizontal one.
  EXPECT_NEAR((empty->min.y + empty->max.y) * 0.5f, (count->max.y + panel->second.y) * 0.5f, 8.0f);
}

TEST_F(ChannelPanelTest, LoadedListShowsCountsRowsAndCategoriesInTheirPlaces) {
  // The list has five entries: three channels, one film and one series. The panel opens on the
  // channels, whose two categories are what the combo counts.
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);
  const RecordedItem* tabs = find_in(kPanel, "📺 Canais (3)");
  const RecordedItem* combo = find_in(kPanel, "📁 Todas as Categorias (2)");
  const RecordedItem* search = find_in(kPanel, kSearchHint);
  const RecordedItem* count = find_in(kPanel, "Exibindo: 3 itens encontrados");
  // Checked together before any position is read, because a missing label gives a null pointer.
  ASSERT_TRUE(tabs && combo && search && count);
  EXPECT_TRUE(find_in(kPanel, "🎬 Filmes (1)"));
  EXPECT_TRUE(find_in(kPanel, "🍿 Séries (1)"));
  EXPECT_LT(tabs->max.y, combo->min.y);
  EXPECT_LT(combo->max.y, search->min.y);
  EXPECT_LT(search->max.y, count->min.y);

  EXPECT_EQ(row_labels(), (std::vector<std::string>{"1. ESPN", "2. SporTV", "3. GloboNews"}));
  // Each row repeats its category, so two sports channels give two such labels.
  EXPECT_EQ(list_items("Esportes").size(), 2u);
  EXPECT_EQ(list_items("Notícias").size(), 1u);
  const auto plays = list_items("▶");
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_FLOAT_EQ(plays[1]->min.y - plays[0]->min.y, kPitch);

  // "▶" at the right end of the row, the category just left of it, the name from the left.
  const RecordedItem* name = find_in(kList, "1. ESPN");
  const RecordedItem* category = list_items("Esportes")[0];
  EXPECT_LT(name->max.x, category->min.x);
  EXPECT_LT(category->max.x, plays[0]->min.x);
  // The button must touch the inner right edge of the list window, found by its full name, and not
  // the edge of the panel.
  EXPECT_NEAR(plays[0]->max.x, window_info(list_window()->c_str())->inner_max.x, 1.0f);
}

TEST_F(ChannelPanelTest, TabsSelectTheirKindAndClearTheCategoryButTheCurrentTabDoesNothing) {
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);
  // A category has to be chosen first, because only then is a tab that clears it different from
  // one that does nothing.
  ASSERT_TRUE(click_in(kPanel, "📁 Todas as Categorias (2)"));
  ASSERT_TRUE(click_in(kComboPopup, "Esportes (2)"));
  ASSERT_EQ(app.catalogue.category(), "Esportes");

  ASSERT_TRUE(click_in(kPanel, "📺 Canais (3)"));  // already current
  // Choosing the current tab again must not count as a change, or a stray click would throw away
  // the filter.
  EXPECT_EQ(app.catalogue.category(), "Esportes");
  EXPECT_EQ(row_labels(), (std::vector<std::string>{"1. ESPN", "2. SporTV"}));

  ASSERT_TRUE(click_in(kPanel, "🎬 Filmes (1)"));
  EXPECT_EQ(app.catalogue.kind(), MediaKind::Movie);
  EXPECT_TRUE(app.catalogue.category().empty());
  // The count is now that of the film categories, since the combo counts only those of the
  // selected kind.
  EXPECT_TRUE(find_in(kPanel, "📁 Todas as Categorias (1)"));
  EXPECT_EQ(row_labels(), std::vector<std::string>{"1. O Resgate"});
  EXPECT_TRUE(find_in(kList, "Ação"));
}

TEST_F(ChannelPanelTest, CategoryComboListsCountsPicksAndGoesBackToAll) {
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kPanel, "📁 Todas as Categorias (2)"));
  // The whole content is compared, so a category of another kind, such as the film's "Ação", would
  // fail here.
  EXPECT_EQ(labels_in(kComboPopup),
            (std::vector<std::string>{"🌟 Todas as Categorias", "Esportes (2)", "Notícias (1)"}));
  ASSERT_TRUE(click_in(kComboPopup, "Notícias (1)"));
  EXPECT_EQ(app.catalogue.category(), "Notícias");
  EXPECT_TRUE(find_in(kPanel, "📁 Categoria: Notícias"));
  EXPECT_TRUE(find_in(kPanel, "Exibindo: 1 itens encontrados"));
  EXPECT_TRUE(labels_in(kComboPopup).empty()) << "a pick closes the popup";

  // The combo's visible text has changed with the pick, so it is now found under the name of the
  // category.
  ASSERT_TRUE(click_in(kPanel, "📁 Categoria: Notícias"));
  ASSERT_TRUE(click_in(kComboPopup, "🌟 Todas as Categorias"));
  EXPECT_TRUE(app.catalogue.category().empty());
  EXPECT_EQ(row_labels().size(), 3u);
}

TEST_F(ChannelPanelTest, CategoryPopupStopsAt200PointsWithManyCategories) {
  std::vector<PlaylistRecord> records;
  // Numbers from 1000 on all have four digits, so sorting by text or by number gives the same
  // order and "Categoria 1000" is first either way.
  for (int i = 0; i < 300; ++i)
    records.push_back({"Canal", "Categoria " + std::to_string(1000 + i), "http://127.0.0.1:9/x"});
  load_playlist_records(app, records);
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kPanel, "📁 Todas as Categorias (300)"));
  // An automatically sized popup takes its size from the content measured the frame before, so its
  // height is read one frame later.
  driver.frame(app);
  const auto popup = driver.window_rect(kComboPopup);
  ASSERT_TRUE(popup);
  EXPECT_LE(popup->second.y - popup->first.y, 200.0f);
  // The first category must be there, so the small count below cannot come from an empty popup.
  EXPECT_TRUE(find_in(kComboPopup, "Categoria 1000 (1)"));
  EXPECT_LT(labels_in(kComboPopup).size(), 30u) << "rows out of view are not built";
}

TEST_F(ChannelPanelTest, SearchFiltersAsYouTypeAndTheClearButtonRestoresTheList) {
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);
  EXPECT_FALSE(find_in(kPanel, "✕"));
  ASSERT_TRUE(click_in(kPanel, kSearchHint));
  // A single character first, because the clear button has to appear at once and not only after a
  // longer text.
  type_text("e");
  EXPECT_TRUE(find_in(kPanel, "✕")) << "the button comes with the first character";
  type_text("sp");
  EXPECT_EQ(app.search_text, "esp");
  EXPECT_EQ(row_labels(), (std::vector<std::string>{"1. ESPN", "2. SporTV"}));  // name, or category Esportes

  // Added to the text already there, this makes "espzzz", which matches neither a name nor a
  // category.
  type_text("zzz");
  driver.frame(app);
  // The list is loaded, so the text about filters is the right one here, not the one for an empty
  // catalogue.
  EXPECT_TRUE(find_in(kPanel, "Nenhum item encontrado com os filtros atuais."));
  EXPECT_TRUE(find_in(kPanel, "Exibindo: 0 itens encontrados"));
  ASSERT_TRUE(click_in(kPanel, "✕"));
  EXPECT_TRUE(app.search_text.empty());
  EXPECT_EQ(row_labels().size(), 3u);
  EXPECT_FALSE(find_in(kPanel, "✕"));
}

TEST_F(ChannelPanelTest, EditingTheSearchFieldPreparesTheTabsSearchBeforeTheFirstCharacter) {
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);
  EXPECT_FALSE(search_prepared(app.catalogue)) << "nothing is built for a list nobody searches";
  // The click gives the field the keyboard without changing the text, so any preparation seen
  // below comes from the focus alone.
  ASSERT_TRUE(click_in(kPanel, kSearchHint));
  driver.frame(app);
  EXPECT_TRUE(search_prepared(app.catalogue));
  EXPECT_TRUE(app.search_text.empty());

  // Another tab while the field keeps the keyboard: its names follow in the next frame.
  select_kind(app, MediaKind::Movie);
  // Preparation belongs to the current kind: the channels were ready, but the films are not until
  // the next frame.
  EXPECT_FALSE(search_prepared(app.catalogue));
  driver.frame(app);
  EXPECT_TRUE(search_prepared(app.catalogue));
  // Typed without another click, which shows that the field kept the keyboard through the change
  // of tab.
  type_text("resg");
  EXPECT_EQ(row_labels(), std::vector<std::string>{"1. O Resgate"});
}

TEST_F(ChannelPanelTest, FocusRequestGivesTheSearchFieldTheKeyboard) {
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);
  app.focus_search = true;
  driver.frames(app, 2);
  // The request is used up once it is served; if it stayed set, the field would take the keyboard
  // back in every frame.
  EXPECT_FALSE(app.focus_search);
  type_text("glo");
  EXPECT_EQ(app.search_text, "glo");
  EXPECT_EQ(row_labels(), std::vector<std::string>{"1. GloboNews"});

  // The same through the shortcut, after the field lost the focus to a click elsewhere.
  ASSERT_TRUE(click_in(kPanel, "✕"));
  // The clear button emptied the text and took the focus, so "sport" can reach the field only
  // through this shortcut.
  driver.press(app, ImGuiKey_F, ImGuiMod_Ctrl);
  type_text("sport");
  EXPECT_EQ(app.search_text, "sport");
}

TEST_F(ChannelPanelTest, QuickCtrlFWhoseCtrlReleaseArrivesWithTheFStillFocusesTheSearch) {
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);
  driver.key_mods(true, false, false, false);
  // Ctrl goes down in a frame of its own, so it is already held when F arrives.
  driver.frame(app);
  driver.key(ImGuiKey_F, true);  // taken in together with the release of Ctrl
  driver.key_mods(false, false, false, false);
  // In this frame F goes down and Ctrl goes up. A shortcut check that looked only at the final
  // state of Ctrl would miss the combination.
  driver.frame(app);
  driver.key(ImGuiKey_F, false);
  driver.frames(app, 2);
  type_text("espn");
  EXPECT_EQ(app.search_text, "espn");
}

TEST_F(ChannelPanelTest, ClickHighlightsWhileDoubleClickAndPlayButtonPlay) {
  install_player("exec sleep 30");
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);

  ASSERT_TRUE(click_in(kList, "2. SporTV"));
  // Indices count from zero, while the row label starts at 1: "2. SporTV" is item 1.
  EXPECT_EQ(app.selected_item, 1u);
  EXPECT_FALSE(app.playing_item);
  EXPECT_FALSE(app.player_process);

  const RecordedItem* third = find_in(kList, "3. GloboNews");
  ASSERT_TRUE(third);
  driver.double_click_at(app, centre(*third));
  EXPECT_EQ(app.playing_item, 2u);
  EXPECT_EQ(app.selected_item, 2u);
  EXPECT_TRUE(app.player_process);

  // Looked up again, because the frames of the double click replaced the recorded items.
  const auto plays = list_items("▶");
  ASSERT_EQ(plays.size(), 3u);
  driver.click_at(app, centre(*plays[0]));
  EXPECT_EQ(app.playing_item, 0u);
  // The second playback starts its own count at 1 and does not continue that of the first.
  EXPECT_EQ(app.attempt, 1u);
}

TEST_F(ChannelPanelTest, RowNumbersFollowTheFilteredList) {
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kPanel, kSearchHint));
  type_text("news");
  driver.frame(app);
  // This channel is third in the full list, but the number shown is its place among the matches.
  EXPECT_EQ(row_labels(), std::vector<std::string>{"1. GloboNews"});
}

TEST(VisibleRows, WindowFormula) {
  struct Case {
    std::size_t rows;
    // Offsets are double because a float near 39 million moves in steps of 4, which would blur row
    // positions.
    double top, bottom;
    std::size_t first, end;
  };
  const Case cases[] = {
      {100, 0, 390, 0, 11},        // ceil(10) + 1
      {100, 40, 430, 1, 13},       // floor(1.03), ceil(11.03) + 1
      {100, 3510, 3900, 89, 100},  // past the end: shifted back by the window's length
      {5, 0, 390, 0, 5},           // a short list: all of it, first not below 0
      {0, 0, 390, 0, 0},          {1'000'000, 38'999'600, 38'999'990, 999'988, 1'000'000},
  };
  // In the longest case 38,999,600 / 39 gives a first row of 999,989, and 38,999,990 / 39 rounded
  // up plus one gives an end of 1,000,001. That is one too many, so both move back by one: 999,988
  // to 1,000,000.
  for (const Case& c : cases) {
    const views::RowWindow w = views::visible_rows(c.rows, kPitch, c.top, c.bottom);
    EXPECT_EQ(w.first, c.first) << c.rows << " rows from " << c.top;
    EXPECT_EQ(w.end, c.end) << c.rows << " rows from " << c.top;
  }
}

TEST_F(ChannelPanelTest, AMillionRowsBuildOnlyTheRowsInView) {
  views_test::HandCatalogue hand;
  hand.fill(app, 1'000'000);
  driver.frames(app, 2);
  const std::optional<std::string> list = list_window();
  ASSERT_TRUE(list.has_value());
  const std::optional<WindowInfo> facts = window_info(list->c_str());
  ASSERT_TRUE(facts.has_value());
  // The height decides how many rows are expected: 390 would give 10 that fit plus one, so 11.
  const double height = facts->inner_max.y - facts->inner_min.y;
  // Every built row records its label, also the one below the edge that is clipped.
  const std::size_t expected = static_cast<std::size_t>(std::ceil(height / kPitch)) + 1;
  EXPECT_EQ(row_labels().size(), expected);
  // Only an upper limit, since the button of a clipped row may go unrecorded while its label is
  // always recorded.
  EXPECT_LE(list_items("▶").size(), expected);
  EXPECT_EQ(row_labels().front(), "1. Canal");
  EXPECT_TRUE(find_in(kPanel, "Exibindo: 1000000 itens encontrados"));

  // Ids are those of the full list: row 4 keeps its ids when it moves up by two rows.
  auto play_id_of = [&](const std::string& row) -> ImGuiID {
    // Takes the first "▶" recorded after the row's label as that row's button. A result of 0 means
    // not found, as no Dear ImGui item has that id.
    const auto& items = driver.items();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].label == row)
        for (std::size_t j = i + 1; j < items.size(); ++j)
          if (items[j].label == "▶") return items[j].id;
    return 0;
  };
  const ImGuiID before = play_id_of("4. Canal");
  ASSERT_NE(before, 0u);
  // Two pitches are 78, so rows 1 and 2 leave the view and row 3 becomes the first.
  set_window_scroll_y(list->c_str(), 2 * kPitch);
  driver.frames(app, 2);
  EXPECT_EQ(row_labels().front(), "3. Canal");
  // An id made from the place on screen would change here, and a press held during scrolling would
  // pass to another row.
  EXPECT_EQ(play_id_of("4. Canal"), before);

  // At the far end the rows keep their exact pitch, and the work stays the same.
  set_window_scroll_y(list->c_str(), 1e9f);
  // The request is far beyond the end, so it is limited to the last position when these frames
  // apply it.
  driver.frames(app, 2);
  const auto rows = row_labels();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), "1000000. Canal");
  // At the end there is no row left for the extra one below the edge, so the window moves up
  // instead and the count stays equal.
  EXPECT_EQ(rows.size(), expected);
  const auto plays = list_items("▶");
  for (std::size_t i = 1; i < plays.size(); ++i) EXPECT_FLOAT_EQ(plays[i]->min.y - plays[i - 1]->min.y, kPitch);
  // The last row ends at the bottom of the list (the button is centred in its row of 36).
  const float button_height = plays.back()->max.y - plays.back()->min.y;
  // Half of what the button leaves free in its row lies below it: a button 24 high would leave 6
  // down to the row's end.
  EXPECT_NEAR(plays.back()->max.y + (36.0f - button_height) / 2, window_info(list->c_str())->inner_max.y, 5.0f);
}

TEST_F(ChannelPanelTest, FullScreenHeaderComesFirstWithHideAtTheRightAndThePinLeftOfIt) {
  driver.frames(app, 2);
  EXPECT_EQ(labels_in(kPanel).front(), "📺 Canais (0)") << "window mode starts with the tabs";

  // F11 enters full screen, where the panel is not shown until Tab brings it up.
  driver.press(app, ImGuiKey_F11);
  driver.press(app, ImGuiKey_Tab);
  ASSERT_TRUE(app.panel_shown);
  const auto labels = labels_in(kPanel);
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels[0], "📺 Menu & Canais");
  const RecordedItem* pin = find_in(kPanel, "📌 Fixar");
  const RecordedItem* hide = find_in(kPanel, "✕ Ocultar");
  const RecordedItem* tabs = find_in(kPanel, "📺 Canais (0)");
  ASSERT_TRUE(pin && hide && tabs);
  // The button ends 8 short of the panel's right edge.
  EXPECT_NEAR(hide->max.x, driver.window_rect(kPanel)->second.x - 8.0f, 1.0f);
  EXPECT_LT(pin->max.x, hide->min.x);
  EXPECT_GT(tabs->min.y, hide->max.y);

  ASSERT_TRUE(click_in(kPanel, "📌 Fixar"));
  EXPECT_TRUE(app.panel_pinned);
  // The button's text changes with its state, so a later lookup must use the new label.
  EXPECT_TRUE(find_in(kPanel, "📌 Fixado"));
  ASSERT_TRUE(click_in(kPanel, "✕ Ocultar"));
  // Hiding works even while the panel is pinned, as it is here.
  EXPECT_FALSE(app.panel_shown);
  // The panel's window is no longer drawn at all, not merely empty.
  EXPECT_FALSE(driver.window_rect(kPanel));
}

}  // namespace
