// Names in every script through the real path: a playlist file on disk, the loader, the frame
// code. For right-to-left names what is checked is the exact text handed to Dear ImGui for the
// rows, the category combo, the status line and the list's name: visual order, Arabic letters
// joined. For a script no font covers, that a visible placeholder is drawn.
#include <algorithm>
#include <string>
#include <vector>

#include "imgui.h"
#include "platform/utf8.h"
#include "ui/colour_font.h"
#include "ui/imgui_access.h"
#include "views_fixture.h"

using namespace orbe;

namespace {

constexpr const char* kPanel = "##channel_panel";
constexpr const char* kList = views_test::kItemList;
constexpr const char* kTop = "##top_panel";
constexpr const char* kStatus = "##status_panel";
constexpr const char* kComboPopup = "##Combo_00";
constexpr const char* kSearchHint = "Buscar canal, filme ou série... (Ctrl+F)";

const char* const kArabicPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"AR | قنوات عربية\",beIN SPORTS 1 HD عربي\n"
    "http://127.0.0.1:9/bein\n"
    "#EXTINF:-1 group-title=\"AR | قنوات عربية\",قناة 12\n"
    "http://127.0.0.1:9/12\n"
    "#EXTINF:-1 group-title=\"AR | قنوات عربية\",📺 عربي 2\n"
    "http://127.0.0.1:9/2\n"
    "#EXTINF:-1 group-title=\"IL | ערוצים\",שלום\n"
    "http://127.0.0.1:9/shalom\n"
    "#EXTINF:-1 group-title=\"Esportes\",ESPN\n"
    "http://127.0.0.1:9/espn\n";

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) platform::append_utf8(out, c);
  return out;
}

// Visual forms, worked out by hand from the joining classes of the letters.
const std::string kArabicCategory =  // the Arabic run turned as a whole: "عربية", then "قنوات"
    "AR | " + utf8(U"\uFE94\uFEF4\uFE91\uFEAE\uFECB \uFE95\uFE8D\uFEEE\uFEE8\uFED7");
const std::string kHebrewCategory = "IL | " + utf8(U"\u05DD\u05D9\u05E6\u05D5\u05E8\u05E2");
const std::string kArabicWord = utf8(U"\uFEF2\uFE91\uFEAE\uFECB");      // "عربي"
const std::string kListName = utf8(U"\uFE95\uFE8D\uFEEE\uFEE8\uFED7");  // "قنوات"

class ScriptsTest : public views_test::ViewsTest {
 protected:
  bool list_has(const std::string& label) const { return find_in(kList, label) != nullptr; }
};

TEST_F(ScriptsTest, RowsCategoriesComboStatusAndListNameAreDrawnInVisualOrder) {
  add_local("قنوات", kArabicPlaylist);
  driver.frames(app, 2);

  EXPECT_EQ(row_labels(), (std::vector<std::string>{
                              "1. beIN SPORTS 1 HD " + kArabicWord,
                              "2. 12 " + utf8(U"\uFE93\uFE8E\uFEE8\uFED7"),
                              "3. 2 " + kArabicWord + " 📺",
                              "4. " + utf8(U"\u05DD\u05D5\u05DC\u05E9"),
                              "5. ESPN",
                          }));
  EXPECT_TRUE(list_has(kArabicCategory));
  EXPECT_TRUE(list_has(kHebrewCategory));
  EXPECT_TRUE(list_has("Esportes"));

  // The status line names the file; the list's name in the top bar is turned as well.
  const auto status = labels_in(kStatus);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find("(" + kListName + ".m3u)"), std::string::npos) << status[0];
  EXPECT_TRUE(find_in(kTop, kListName));
  ASSERT_TRUE(click_in(kTop, "🔄 Atualizar Lista"));
  EXPECT_EQ(app.status_text, "Lista 'قنوات' recarregada do disco.");
  EXPECT_TRUE(find_in(kStatus, "Lista '" + kListName + "' recarregada do disco."));

  // The combo's rows and, once one is picked, its closed text.
  ASSERT_TRUE(click_in(kPanel, "📁 Todas as Categorias (3)"));
  const auto rows = labels_in(kComboPopup);
  EXPECT_NE(std::find(rows.begin(), rows.end(), kArabicCategory + " (3)"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), kHebrewCategory + " (1)"), rows.end());
  ASSERT_TRUE(click_in(kComboPopup, kArabicCategory + " (3)"));
  EXPECT_EQ(app.catalogue.category(), "AR | قنوات عربية");
  EXPECT_TRUE(find_in(kPanel, "📁 Categoria: " + kArabicCategory));
  EXPECT_EQ(row_labels().size(), 3u);
}

// Urdu's yeh barree: DejaVu Sans has no joined forms for it, so the letter comes plain rather
// than as a missing glyph.
TEST_F(ScriptsTest, AJoinedFormNoFontHasIsDrawnAsThePlainLetter) {
  add_local("Urdu", "#EXTM3U\n#EXTINF:-1,لے\nhttp://127.0.0.1:9/urdu\n");
  driver.frames(app, 2);
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  ASSERT_TRUE(font->IsGlyphInFont(0xFEDF));
  const std::u32string yeh = font->IsGlyphInFont(0xFBAF) ? U"\uFBAF" : U"\u06D2";
  EXPECT_EQ(row_labels(), std::vector<std::string>{"1. " + utf8(yeh + U"\uFEDF")});
}

TEST_F(ScriptsTest, SearchMatchesTheLogicalTextAsTyped) {
  add_local("Árabe", kArabicPlaylist);
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kPanel, kSearchHint));
  type_text("قناة");
  EXPECT_EQ(app.search_text, "قناة");
  EXPECT_EQ(row_labels(), std::vector<std::string>{"1. 12 " + utf8(U"\uFE93\uFE8E\uFEE8\uFED7")});
  ASSERT_TRUE(click_in(kPanel, "✕"));
  ASSERT_TRUE(click_in(kPanel, kSearchHint));
  type_text("שלום");
  EXPECT_EQ(row_labels(), std::vector<std::string>{"1. " + utf8(U"\u05DD\u05D5\u05DC\u05E9")});
}

// Newa letters: no font of the program or of the system has them.
TEST_F(ScriptsTest, ACharacterNoFontCoversIsDrawnAsAVisiblePlaceholder) {
  constexpr ImWchar kUncovered = 0x11400;
  add_local("Escritas", "#EXTM3U\n#EXTINF:-1,\xF0\x91\x90\x80\nhttp://127.0.0.1:9/newa\n");
  driver.frames(app, 2);
  ASSERT_EQ(row_labels(), std::vector<std::string>{"1. \xF0\x91\x90\x80"});
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  ASSERT_FALSE(font->IsGlyphInFont(kUncovered)) << "the case needs a character no font has";

  ImFontBaked* baked = font->GetFontBaked(ImGui::GetStyle().FontSizeBase);
  const ImFontGlyph* placeholder = baked->FindGlyph(kUncovered);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_TRUE(placeholder->Visible);
  EXPECT_GT(placeholder->X1 - placeholder->X0, 1.0f);
  EXPECT_GT(placeholder->Y1 - placeholder->Y0, 1.0f);

  // That glyph's quad is among what the row drew.
  const RecordedItem* row = find_in(kList, "1. \xF0\x91\x90\x80");
  ASSERT_NE(row, nullptr);
  bool drawn = false;
  for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists) {
    for (int v = 0; v + 3 < list->VtxBuffer.Size; ++v) {
      const ImDrawVert& a = list->VtxBuffer[v];
      const ImDrawVert& c = list->VtxBuffer[v + 2];
      if (a.uv.x == placeholder->U0 && a.uv.y == placeholder->V0 && c.uv.x == placeholder->U1 &&
          c.uv.y == placeholder->V1 && a.pos.x >= row->min.x && c.pos.x <= row->max.x && a.pos.y >= row->min.y &&
          c.pos.y <= row->max.y)
        drawn = true;
    }
  }
  EXPECT_TRUE(drawn);
}

// The interface's icons with the platform's colour emoji font: colour glyphs of the text's
// height, drawn untinted, and rasterised anew (not stretched) at 200 %. The two that font lacks
// stay monochrome and visible.
TEST_F(ScriptsTest, InterfaceIconsAreColourGlyphsOfTheTextSizeAtEveryScale) {
  if (!colour_emoji_font()) GTEST_SKIP() << "no colour emoji font installed here";
  driver.frames(app, 2);
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  const float size = ImGui::GetStyle().FontSizeBase;
  const std::u32string colour = U"📺🎬🍿📁🔍✏🗑➕📌💾🌐📂⚡🔄❌🌟⚽⭐";
  const std::u32string monochrome = U"⛶✕▶";
  float width_at[3] = {0, 0, 0};
  for (const float density : {1.0f, 2.0f}) {
    ImFontBaked* baked = font->GetFontBaked(size, density);
    for (const char32_t c : colour) {
      const ImFontGlyph* g = baked->FindGlyphNoFallback(static_cast<ImWchar>(c));
      ASSERT_NE(g, nullptr) << utf8(std::u32string(1, c));
      EXPECT_TRUE(g->Colored && g->Visible) << utf8(std::u32string(1, c));
      EXPECT_GT(g->Y1 - g->Y0, size * 0.7f) << utf8(std::u32string(1, c));
      EXPECT_LT(g->Y1 - g->Y0, size * 1.3f) << utf8(std::u32string(1, c));
      EXPECT_GT(g->AdvanceX, g->X1 - g->X0 - 1.0f) << utf8(std::u32string(1, c));
    }
    for (const char32_t c : monochrome) {
      const ImFontGlyph* g = baked->FindGlyphNoFallback(static_cast<ImWchar>(c));
      ASSERT_NE(g, nullptr) << utf8(std::u32string(1, c));
      EXPECT_TRUE(g->Visible && !g->Colored) << utf8(std::u32string(1, c));
    }
    const ImFontGlyph* tv = baked->FindGlyphNoFallback(0x1F4FA);
    width_at[static_cast<int>(density)] = static_cast<float>(packed_glyph_width(ImGui::GetIO().Fonts, *tv));
  }
  EXPECT_NEAR(width_at[2], width_at[1] * 2.0f, 2.0f) << "twice the pixels at 200 %";

  // The tab's 📺 is drawn with the glyph's own colours: its quad carries no tint.
  const ImFontGlyph* tv = font->GetFontBaked(size)->FindGlyphNoFallback(0x1F4FA);
  bool untinted = false;
  for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
    for (int v = 0; v + 3 < list->VtxBuffer.Size; ++v) {
      const ImDrawVert& a = list->VtxBuffer[v];
      if (a.uv.x == tv->U0 && a.uv.y == tv->V0 && list->VtxBuffer[v + 2].uv.x == tv->U1 &&
          (a.col & ~IM_COL32_A_MASK) == (IM_COL32_WHITE & ~IM_COL32_A_MASK))
        untinted = true;
    }
  EXPECT_TRUE(untinted);
}

}  // namespace
