// The catalogue's table of visual forms: names marked while building and shaped when first
// asked for, categories found by content, stale entries ignored.
#include "catalogue/visual_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/loader.h"
#include "support/test_support.h"
#include "text/bidi.h"
using namespace orbe;

namespace {

using testing_support::code_points;

TEST(VisualTexts, LooksUpByContentAndLeavesOtherTextsAlone) {
  VisualTexts table;
  const std::string lasting = "AR | قنوات عربية";
  add_visual(table, lasting, true);
  add_visual(table, "ESPN", true);
  add_visual(table, std::string("عربي"), false);  // a temporary: its key is copied

  const std::string copy = lasting;
  EXPECT_EQ(shown(table, copy), text::visual_order(lasting));
  EXPECT_EQ(code_points(std::string(shown(table, "عربي"))), code_points(U"\uFEF2\uFE91\uFEAE\uFECB"));
  const std::string plain = "ESPN";
  EXPECT_EQ(shown(table, plain).data(), plain.data());
  EXPECT_EQ(table.texts.size(), 2u);

  // Moving the table, as a finished catalogue is moved into place, keeps every view valid.
  VisualTexts moved = std::move(table);
  EXPECT_EQ(code_points(std::string(shown(moved, "عربي"))), code_points(U"\uFEF2\uFE91\uFEAE\uFECB"));
}

TEST(VisualTexts, ItemNamesAreFoundByTheirItemAndAStaleEntryIsIgnored) {
  const std::string names[] = {"ESPN", "عربي", "Globo", "שלום"};
  VisualTexts table;
  for (std::uint32_t i = 0; i < 4; ++i) add_item_visual(table, i, names[i]);
  EXPECT_EQ(table.items.size(), 2u) << "only right-to-left names get an entry";
  EXPECT_TRUE(table.blocks.empty()) << "names are shaped when first drawn";
  EXPECT_EQ(code_points(std::string(shown_item(table, 1, names[1]))), code_points(U"\uFEF2\uFE91\uFEAE\uFECB"));
  EXPECT_EQ(code_points(std::string(shown_item(table, 3, names[3]))), code_points(U"\u05DD\u05D5\u05DC\u05E9"));
  EXPECT_EQ(shown_item(table, 1, names[1]).data(), shown_item(table, 1, names[1]).data()) << "shaped once, then kept";
  EXPECT_EQ(shown_item(table, 0, names[0]).data(), names[0].data());
  // An item list rebuilt without the table: same index, another name.
  const std::string other = "عربي";
  EXPECT_EQ(shown_item(table, 1, other).data(), other.data());
  EXPECT_EQ(shown_item(table, 1, std::string_view(names[1]).substr(0, 2)).data(), names[1].data());
  EXPECT_EQ(shown_item(table, 7, other).data(), other.data());
}

// A list parsed in pieces has its items moved when the pieces are joined: every name still finds
// its own visual form, as in a load in one piece.
TEST(VisualTexts, NamesOfAListParsedInPiecesFindTheirVisualForms) {
  std::string text = "#EXTM3U\n";
  const char* const names[] = {"قناة 1", "ESPN", "beIN SPORTS 1 HD عربي", "שלום", "Globo", "الجزيرة مباشر"};
  for (int i = 0; i < 60; ++i)
    text += std::string("#EXTINF:-1 group-title=\"AR | قنوات\",") + names[i % 6] + " " + std::to_string(i) +
            "\nhttp://127.0.0.1:9/" + std::to_string(i) + "\n";
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < text.size(); at += 97) cuts.push_back(at);
  PlayerApp whole;
  PlayerApp pieces;
  load_playlist_text(whole, "lista.m3u", text);
  load_playlist_text_in_pieces(pieces, "lista.m3u", text, cuts);
  ASSERT_EQ(pieces.catalogue.items().size(), 60u);
  ASSERT_EQ(whole.catalogue.items().size(), 60u);
  for (std::size_t i = 0; i < 60; ++i) {
    const std::string_view name = pieces.catalogue.items()[i].name();
    EXPECT_EQ(shown_name(pieces.catalogue, i), text::visual_order(name)) << i;
    EXPECT_EQ(shown_name(pieces.catalogue, i), shown_name(whole.catalogue, i)) << i;
  }
  EXPECT_EQ(pieces.catalogue.visual().items.size(), 40u) << "four names of six have right-to-left letters";
}

}  // namespace
