// Keys while a text field is really being edited (clicked, typed into), the item list following
// the keyboard and every change of the listed rows, and the frames a young playback asks for.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/imgui_access.h"
#include "ui/style.h"
#include "views_fixture.h"

using namespace orbe;

namespace {

using namespace std::chrono_literals;
using views_test::kSmallPlaylist;

constexpr const char* kPanel = "##channel_panel";
constexpr const char* kTop = "##top_panel";
constexpr const char* kList = views_test::kItemList;
// ImGui makes the window's ID from ### onwards, so the title in front of it plays no part in the
// window's identity.
constexpr const char* kAddWindow = "➕ Adicionar Nova Playlist###add_playlist_window";
constexpr const char* kSearchHint = "Buscar canal, filme ou série... (Ctrl+F)";

// Padding to four digits, as in "Canal 0007", makes the names sort as text in the order of their
// numbers, and "0001" occurs in only one of 40 names.
std::string numbered(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "Canal %04d", i);
  return text;
}

class KeysAndListTest : public views_test::ViewsTest {
 protected:
  // `count` channels "Canal 0000", "Canal 0001", ..., half in "Geral", half in "Outros"; and as many
  // movies, so the tabs change the list.
  void load_numbered(int count) {
    std::vector<PlaylistRecord> records;
    for (int i = 0; i < count; ++i)
      records.push_back({numbered(i), i % 2 == 0 ? "Geral" : "Outros", "http://127.0.0.1:9/" + std::to_string(i)});
    for (int i = 0; i < count; ++i) records.push_back({"Filme " + std::to_string(i), "Filmes | Ação", "http://f"});
    load_playlist_records(app, records);
    driver.frames(app, 2);
  }

  void press(ImGuiKey key) { driver.press(app, key); }

  // The search field clicked and `text` typed into it: the field is being edited afterwards.
  void type_in_search(const std::string& text) {
    // A failed ASSERT returns from this helper only, and the calling test runs on; a test that
    // depends on the field being edited has to check that itself.
    ASSERT_TRUE(click_in(kPanel, kSearchHint)) << "no search field";
    type_text(text);
    ASSERT_TRUE(text_field_active());
    ASSERT_EQ(app.search_text, text);
  }

  // The row of the highlighted entry as drawn in the last frame.
  const RecordedItem* highlighted_row() const {
    if (!app.selected_item) return nullptr;
    // A row's label is its number, ". " and the name, as in "1. Canal 0000", so the row is
    // recognised by the end of its label. The ". " keeps out an entry whose longer name merely
    // ends in the same text, and the strict size check demands a number in front.
    const std::string suffix = ". " + std::string(app.catalogue.items()[*app.selected_item].name());
    for (const auto& item : driver.items())
      if (item.window.rfind(kList, 0) == 0 && item.label.size() > suffix.size() &&
          item.label.compare(item.label.size() - suffix.size(), suffix.size(), suffix) == 0)
        return &item;
    return nullptr;
  }
};

TEST_F(KeysAndListTest, OneEscapeInTheEditedSearchFieldClearsItAndRebuildsTheList) {
  install_player("exec sleep 30");
  load_numbered(40);
  // Counted while the search is empty. Escape has to bring this count back as well, since the text
  // could be cleared while the rows stay filtered.
  const std::size_t all = app.catalogue.filtered().size();
  struct Case {
    const char* what;
    std::function<void()> before;  // brings the window into the case's mode
    bool full_screen;
    bool panel_shown;
  };
  // The cases share one app and run in this order: the first ends in a window, so F11 in the
  // second enters full screen instead of leaving it.
  const Case cases[] = {
      {"windowed", [] {}, false, false},
      {"full screen, panel shown",
       [&] {
         // Off the left edge, so the panel is still hidden after F11 and Tab shows it; with the
         // panel already revealed, Tab would hide it.
         driver.move_mouse(ImVec2(800, 300));
         press(ImGuiKey_F11);
         press(ImGuiKey_Tab);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    type_in_search("0001");
    ASSERT_LT(app.catalogue.filtered().size(), all);
    // ImGui edits its own copy of the text while a field is active, so emptying search_text is not
    // enough: a field left active could write "0001" back in a later frame.
    press(ImGuiKey_Escape);
    EXPECT_EQ(app.search_text, "");
    EXPECT_EQ(app.catalogue.filtered().size(), all);
    // Nothing of the edit comes back in later frames, and the field is no longer being edited.
    driver.frames(app, 3);
    EXPECT_EQ(app.search_text, "");
    EXPECT_FALSE(text_field_active());
    EXPECT_EQ(app.full_screen, c.full_screen) << "the first Escape only clears the search";
    EXPECT_EQ(app.panel_shown, c.panel_shown);
    // The next press goes on down the rules: the panel, then full screen.
    if (c.full_screen) {
      press(ImGuiKey_Escape);
      EXPECT_FALSE(app.panel_shown);
      press(ImGuiKey_Escape);
      EXPECT_FALSE(app.full_screen);
    }
  }
}

TEST_F(KeysAndListTest, OneEscapeWithTheAddWindowOpenClearsTheSearchAndClosesTheWindow) {
  load_numbered(10);
  type_in_search("0003");
  ASSERT_TRUE(click_in(kTop, "➕ Adicionar Lista"));
  ASSERT_TRUE(app.show_add_window);
  // A field of the add window is being edited when Escape comes.
  ASSERT_TRUE(click_after("Nome de Exibição da Lista:"));
  type_text("Minha");
  ASSERT_TRUE(text_field_active());
  ASSERT_EQ(app.add_name, "Minha");
  // The focus is now in the add window's field, yet the one press has to clear the search left in
  // the other field too.
  press(ImGuiKey_Escape);
  EXPECT_FALSE(app.show_add_window);
  EXPECT_EQ(app.search_text, "");
  driver.frames(app, 2);
  EXPECT_EQ(app.search_text, "");
  // The ten movies loaded beside the ten channels belong to another tab and are not counted here.
  EXPECT_EQ(app.catalogue.filtered().size(), 10u);
}

TEST_F(KeysAndListTest, EnterInATextFieldStaysThereAndPlaysOnlyOutsideThem) {
  // Enter outside the fields starts this command. With exec, sleep takes over the shell's own
  // process, so ending that process leaves no sleep behind.
  install_player("exec sleep 30");
  add_local("Antiga", kSmallPlaylist);
  driver.frames(app, 2);
  struct Case {
    const char* what;
    std::function<void()> start_editing;
    std::function<void()> check;
    ImGuiKey key;
  };
  const Case cases[] = {
      {"search field", [&] { type_in_search("a"); }, [&] { EXPECT_EQ(app.search_text, "a"); }, ImGuiKey_Enter},
      {"rename field",
       [&] {
         ASSERT_TRUE(click_in(kTop, "✏ Renomear"));
         ASSERT_TRUE(click_after("➕ Adicionar Lista"));
         // Selects the old name, so that the typed text replaces "Antiga" instead of being added
         // to it.
         driver.press(app, ImGuiKey_A, ImGuiMod_Ctrl);
         type_text("Nova");
       },
       [&] {
         EXPECT_TRUE(app.renaming_playlist);
         EXPECT_EQ(app.rename_buffer, "Nova");
         ASSERT_TRUE(click_in(kTop, "💾"));
         EXPECT_EQ(app.playlists[0].name, "Nova") << "the typed name is saved";
       },
       ImGuiKey_Enter},
      {"add window's name field",
       [&] {
         ASSERT_TRUE(click_in(kTop, "➕ Adicionar Lista"));
         ASSERT_TRUE(click_after("Nome de Exibição da Lista:"));
         type_text("Outra");
       },
       [&] {
         EXPECT_EQ(app.add_name, "Outra");
         // Closing the window also ends the editing of its field, which the check after the loop
         // relies on.
         app.show_add_window = false;
       },
       ImGuiKey_KeypadEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.selected_item = 1;  // a highlighted channel that Enter would start
    c.start_editing();
    ASSERT_TRUE(text_field_active());
    press(c.key);
    EXPECT_FALSE(app.player_process);
    EXPECT_FALSE(app.playing_item);
    c.check();
    app.search_text.clear();
    // The text was changed behind the field's back, so the rows have to be rebuilt by hand.
    rebuild_filter(app);
    driver.frames(app, 2);
  }

  // Outside text fields Enter plays the highlighted entry.
  ASSERT_FALSE(text_field_active());
  app.selected_item = 1;
  press(ImGuiKey_Enter);
  EXPECT_TRUE(app.player_process);
  EXPECT_EQ(app.playing_item, 1u);
}

TEST_F(KeysAndListTest, TheHighlightMovedByTheArrowsStaysFullyInView) {
  load_numbered(400);
  const auto list = list_window();
  ASSERT_TRUE(list);
  // A selectable row reaches half the item spacing above and below its 36 points.
  const auto inside = [&](const RecordedItem* row) {
    const std::optional<WindowInfo> facts = window_info(list->c_str());
    return row != nullptr && facts && row->min.y >= facts->min.y - 2.0f && row->max.y <= facts->inner_max.y + 2.0f;
  };
  for (int i = 0; i < 60; ++i) {
    press(ImGuiKey_DownArrow);
    ASSERT_TRUE(inside(highlighted_row())) << "down to row " << i + 1;
  }
  // If the first press down lands on row 1, sixty presses end on row 60. The 59th press up is then
  // back on row 1, and the 60th has nowhere to go and must leave the highlight there.
  for (int i = 0; i < 60; ++i) {
    press(ImGuiKey_UpArrow);
    ASSERT_TRUE(inside(highlighted_row())) << "up, press " << i + 1;
  }
  EXPECT_EQ(row_labels().front(), "1. Canal 0000");
}

TEST_F(KeysAndListTest, EveryChangeOfTheListedRowsStartsAtTheFirstRow) {
  load_numbered(4000);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string first_row;
  };
  const Case cases[] = {
      {"a search edit", [&] { type_in_search("1"); }, "1. Canal 0001"},
      {"another tab", [&] { ASSERT_TRUE(click_in(kPanel, "🎬 Filmes (4000)")); }, ""},
      {"back to the first tab", [&] { ASSERT_TRUE(click_in(kPanel, "📺 Canais (4000)")); }, "1. Canal 0000"},
      {"a category",
       [&] {
         // The odd numbers went into "Outros", so its first channel is "Canal 0001".
         select_category(app, "Outros");
         driver.frame(app);
       },
       "1. Canal 0001"},
      {"another list", [&] { add_local("Pequena", kSmallPlaylist); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.search_text.clear();
    rebuild_filter(app);
    driver.frames(app, 2);
    const auto list = list_window();
    ASSERT_TRUE(list);
    // Rows are 39 points apart, 36 plus 3 of spacing, so 2000 * 39 = 78000 points lies about
    // half-way down 4000 rows. In a shorter list ImGui limits the scroll to the end, still away
    // from the first row.
    set_window_scroll_y(list->c_str(), 2000 * 39.0f);
    driver.frames(app, 2);
    ASSERT_NE(row_labels().front().rfind("1. ", 0), 0u) << "scrolled away from the top";
    c.change();
    driver.frames(app, 2);
    const auto rows = row_labels();
    ASSERT_FALSE(rows.empty());
    // The number counts the listed rows, not the channels: under the search "1" the first row is
    // "1. Canal 0001". A label such as "1001. ..." does not begin with "1. ", so only the first
    // row passes.
    EXPECT_EQ(rows.front().rfind("1. ", 0), 0u) << rows.front();
    if (!c.first_row.empty()) {
      EXPECT_EQ(rows.front(), c.first_row);
    }
  }
}

TEST_F(KeysAndListTest, AYoungPlaybackAsksForFramesUntilItsConnectingPhaseEnds) {
  install_player("exec sleep 30");
  add_local("Pequena", kSmallPlaylist);
  driver.frames(app, 2);
  play_item(app, 0);
  ASSERT_TRUE(app.player_process);
  struct Step {
    std::chrono::milliseconds since_start;
    bool requested;
  };
  // The steps enclose the end of the phase between 2.4 and 2.6 s without fixing its exact value.
  const Step steps[] = {{100ms, true}, {2400ms, true}, {2600ms, false}};
  const Clock::time_point started = *app.play_started_at;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.since_start.count());
    // Each step is set from the start of playback, not added to the step before; added up, the
    // third would fall at 100 + 2400 + 2600 = 5100 ms.
    clock_now = started + step.since_start;
    driver.frame(app);
    EXPECT_EQ(driver.host.redraw_requested, step.requested);
  }
}

}  // namespace

namespace {

// The colours of the one-coloured triangles drawn over a point in the last frame; with `crisp`
// only plain fills (no texture-smoothed line) whose corners lie on whole pixels.
std::vector<ImU32> fills_at(ImVec2 point, bool crisp = false) {
  // ImGui gives plain fills the texture coordinates of one white pixel in the font atlas, while
  // lines smoothed by texture and glyphs take theirs from elsewhere.
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  const auto plain = [&](const ImDrawVert& v) {
    return v.uv.x == white.x && v.uv.y == white.y && v.pos.x == std::floor(v.pos.x) && v.pos.y == std::floor(v.pos.y);
  };
  // Collects every layer found over the point, not just the colour finally seen, so a fill covered
  // by a later one is still reported.
  std::vector<ImU32> out;
  const ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr) return out;
  for (const ImDrawList* list : data->CmdLists) {
    for (int i = 0; i + 2 < list->IdxBuffer.Size; i += 3) {
      const ImDrawVert& a = list->VtxBuffer[list->IdxBuffer[i]];
      const ImDrawVert& b = list->VtxBuffer[list->IdxBuffer[i + 1]];
      const ImDrawVert& c = list->VtxBuffer[list->IdxBuffer[i + 2]];
      if (a.col != b.col || b.col != c.col) continue;  // anti-aliased fringes
      if (crisp && !(plain(a) && plain(b) && plain(c))) continue;
      const auto side = [&](const ImDrawVert& p, const ImDrawVert& q) {
        // The cross product of the edge p-q with the way from p to the point; its sign tells on
        // which side of the edge the point lies, and 0 means on the edge's line.
        return (q.pos.x - p.pos.x) * (point.y - p.pos.y) - (q.pos.y - p.pos.y) * (point.x - p.pos.x);
      };
      const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
      // The point is inside when no two sides disagree; both signs are accepted because triangles
      // may wind either way. For corners (0,0), (10,0), (0,10), the point (2,2) gives 20, 60, 20
      // and is inside, while (9,9) gives 90, -80, 90 and is outside.
      if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) out.push_back(a.col);
    }
  }
  return out;
}

TEST_F(KeysAndListTest, ASelectedLabelKeepsTheSelectionFillUnderThePointer) {
  load_numbered(10);
  app.selected_item = 0;
  driver.frames(app, 2);
  const RecordedItem* tab = find_in(kPanel, "📺 Canais (10)");
  const RecordedItem* other_tab = find_in(kPanel, "🎬 Filmes (10)");
  const RecordedItem* row = highlighted_row();
  ASSERT_TRUE(tab && other_tab && row);
  struct Case {
    const char* what;
    const RecordedItem* item;
    ImU32 expected;
  };
  const Case cases[] = {
      {"the current tab", tab, rgb(0, 92, 128)},
      {"the highlighted row", row, rgb(0, 92, 128)},
      {"a tab that is not selected", other_tab, rgb(70, 70, 70)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The x works out at 4 points in from the left edge: min.x = 8 gives (8 + 16) / 2 = 12.
    const ImVec2 middle((c.item->min.x + c.item->min.x + 8) * 0.5f, (c.item->min.y + c.item->max.y) * 0.5f);
    driver.move_mouse(middle);
    driver.frames(app, 2);
    const std::vector<ImU32> fills = fills_at(middle);
    EXPECT_NE(std::find(fills.begin(), fills.end(), c.expected), fills.end());
    // For the unselected tab the grey is the expected fill. For the others it must not appear in
    // any layer, not even underneath the selection colour.
    if (c.expected != rgb(70, 70, 70)) {
      EXPECT_EQ(std::find(fills.begin(), fills.end(), rgb(70, 70, 70)), fills.end()) << "hover grey over it";
    }
  }
}

}  // namespace

namespace {

TEST_F(KeysAndListTest, AtTheMinimumSizeEveryControlOfTheRowsStaysInside) {
  std::vector<PlaylistRecord> records;
  // The counts appear in the tab labels, as in "(30000)", so these many records make the labels
  // wide for the narrow panel checked at the end.
  for (int i = 0; i < 30000; ++i) records.push_back({"Série " + std::to_string(i), "Séries | Drama", "http://s"});
  for (int i = 0; i < 30000; ++i) records.push_back({"Filme " + std::to_string(i), "Filmes | Ação", "http://f"});
  for (int i = 0; i < 30000; ++i) records.push_back({numbered(i), "Geral", "http://c"});
  add_local("Antiga", kSmallPlaylist);
  load_playlist_records(app, records);
  driver.resize(ImVec2(720, 480));
  struct Case {
    const char* what;
    bool renaming;
  };
  for (const Case& c : {Case{"buttons", false}, Case{"rename editor open", true}}) {
    SCOPED_TRACE(c.what);
    app.renaming_playlist = c.renaming;
    driver.frames(app, 3);
    const auto top = driver.window_rect(kTop);
    ASSERT_TRUE(top);
    std::vector<const RecordedItem*> row;
    for (const char* text : {"📺 Lista:", "🔄 Atualizar Lista", "➕ Adicionar Lista", "🗑 Remover", "⛶ Tela Cheia"})
      row.push_back(find_in(kTop, text));
    row.push_back(find_in(kTop, c.renaming ? "💾" : "✏ Renomear"));
    for (const RecordedItem* item : row) {
      ASSERT_TRUE(item);
      // A margin of 8 points is kept on both sides, with half a point for rounding: in a 720 wide
      // panel starting at 0, an item must lie within 7.5 and 712.5.
      EXPECT_GE(item->min.x, top->first.x + 8.0f - 0.5f) << item->label;
      EXPECT_LE(item->max.x, top->second.x - 8.0f + 0.5f) << item->label;
    }
    // The full-screen button keeps its whole width, right-aligned.
    const RecordedItem* full = find_in(kTop, "⛶ Tela Cheia");
    EXPECT_NEAR(full->max.x, 720.0f - 8.0f, 0.5f);
    // The right edge alone would also be correct for a button squeezed narrower, hence the check
    // of its width.
    EXPECT_GE(full->max.x - full->min.x, views::button_width("⛶ Tela Cheia") - 0.5f);
  }

  // The narrowest panel, its edge dragged as far left as it goes: the three tabs side by side
  // inside it, none over the next.
  driver.move_mouse(ImVec2(389, 300));
  driver.frame(app);
  driver.mouse_button(true);
  driver.frame(app);
  driver.move_mouse(ImVec2(100, 300));
  driver.frames(app, 2);
  driver.mouse_button(false);
  driver.frames(app, 2);
  const auto panel = driver.window_rect(kPanel);
  ASSERT_TRUE(panel);
  const float right = panel->first.x + 300.0f - 8.0f;
  ASSERT_NEAR(panel->second.x - panel->first.x, 300.0f, 0.5f);
  const RecordedItem* tabs[] = {find_in(kPanel, "📺 Canais (30000)"), find_in(kPanel, "🎬 Filmes (30000)"),
                                find_in(kPanel, "🍿 Séries (30000)")};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(tabs[i]) << i;
    EXPECT_LE(tabs[i]->max.x, right + 4.0f + 0.5f) << tabs[i]->label;  // half the spacing beyond the text
    if (i > 0) {
      EXPECT_GE(tabs[i]->min.x, tabs[i - 1]->max.x - 0.5f) << tabs[i]->label;
    }
  }
}

}  // namespace

namespace {

// True when any layer over the point has the colour, even one that is covered by another.
bool filled_with(ImVec2 point, ImU32 colour, bool crisp = false) {
  const std::vector<ImU32> fills = fills_at(point, crisp);
  return std::find(fills.begin(), fills.end(), colour) != fills.end();
}

TEST_F(KeysAndListTest, OutlinesLinesAndShadowsAsTheStyleSays) {
  load_numbered(20);
  const RecordedItem* add = find_in(kTop, "➕ Adicionar Lista");
  ASSERT_TRUE(add);
  const ImVec2 middle((add->min.x + add->max.x) * 0.5f, (add->min.y + add->max.y) * 0.5f);
  // The ring just outside the button, where it grows by 1 when outlined.
  const ImVec2 ring(add->min.x - 0.5f, middle.y);
  EXPECT_FALSE(filled_with(ring, rgb(150, 150, 150))) << "no outline at rest";
  driver.move_mouse(middle);
  driver.frames(app, 2);
  EXPECT_TRUE(filled_with(ring, rgb(150, 150, 150))) << "hovered: outlined";
  driver.mouse_button(true);
  driver.frames(app, 2);
  EXPECT_TRUE(filled_with(ring, rgb(255, 255, 255))) << "pressed: a white outline";
  driver.move_mouse(ImVec2(900, 600));  // let go away from the button
  driver.frame(app);
  // A release over the button would count as a click and open the add window over the things
  // checked next.
  driver.mouse_button(false);
  driver.frames(app, 2);

  // Lines one pixel wide on whole pixels: the row separator and the panel's edge.
  const auto rows = [&] {
    std::vector<const RecordedItem*> out;
    for (const auto& item : driver.items())
      if (item.window.rfind(kList, 0) == 0 && item.label.find(". Canal") != std::string::npos) out.push_back(&item);
    return out;
  }();
  ASSERT_GE(rows.size(), 2u);
  bool found = false;
  for (float y = rows[0]->max.y - 3.0f; y < rows[1]->min.y + 3.0f; y += 1.0f) {
    // The centre of a pixel row: y = 112.3 gives 112.5. A line filling 112 to 113 covers that
    // centre but neither 111.5 nor 113.5, which is what the two checks below rely on.
    const ImVec2 pixel(rows[0]->min.x + 50.0f, std::floor(y) + 0.5f);
    if (!filled_with(pixel, rgb(60, 60, 60), true)) continue;
    found = true;
    // Searched without crisp, so that a smoothed or thicker line reaching into the neighbouring
    // pixels is noticed too.
    EXPECT_FALSE(filled_with(ImVec2(pixel.x, pixel.y - 1.0f), rgb(60, 60, 60)));
    EXPECT_FALSE(filled_with(ImVec2(pixel.x, pixel.y + 1.0f), rgb(60, 60, 60)));
    break;
  }
  EXPECT_TRUE(found) << "no row separator";
  const auto panel = driver.window_rect(kPanel);
  ASSERT_TRUE(panel);
  // The centre of the panel's last pixel column has the line; the column before it, 1.5 from the
  // edge, must not.
  EXPECT_TRUE(filled_with(ImVec2(panel->second.x - 0.5f, 300.0f), rgb(60, 60, 60), true));
  EXPECT_FALSE(filled_with(ImVec2(panel->second.x - 1.5f, 300.0f), rgb(60, 60, 60)));

  // Shadows: the open category popup's and the add window's, just right of them.
  ASSERT_TRUE(click_in(kPanel, "📁 Todas as Categorias (2)"));
  driver.frames(app, 2);
  // The name ImGui itself gives to the popup of a combo box that is not nested in another.
  const auto popup = driver.window_rect("##Combo_00");
  ASSERT_TRUE(popup);
  EXPECT_TRUE(filled_with(ImVec2(popup->second.x + 1.0f, (popup->first.y + popup->second.y) * 0.5f), rgb(0, 0, 0, 96)));
  // Closes the popup before the next check, so that its shadow cannot be taken for the add
  // window's.
  press(ImGuiKey_Escape);
  app.show_add_window = true;
  driver.frames(app, 2);
  const auto window = driver.window_rect(kAddWindow);
  ASSERT_TRUE(window);
  EXPECT_TRUE(
      filled_with(ImVec2(window->second.x + 1.0f, (window->first.y + window->second.y) * 0.5f), rgb(0, 0, 0, 96)));
}

}  // namespace
