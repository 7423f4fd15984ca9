// Right-to-left texts put in visual order: the exact code points handed on for drawing, from
// the Unicode bidirectional algorithm and Arabic joining, and the quick test that spares every
// other text.
#include "text/bidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
using namespace orbe;

namespace {

using testing_support::code_points;

struct VisualCase {
  const char* what;
  const char* logical;
  std::u32string visual;
};

TEST(VisualOrder, RightToLeftTextsComeOutInDrawingOrderWithJoinedLetters) {
  const VisualCase cases[] = {
      // Hebrew has no joined forms: only the order turns.
      {"hebrew only", "שלום", U"\u05DD\u05D5\u05DC\u05E9"},
      // ain initial, reh final (it never joins to the next letter), beh initial, yeh final.
      {"arabic only", "عربي", U"\uFEF2\uFE91\uFEAE\uFECB"},
      // A Latin first letter makes the paragraph left-to-right; the Arabic run turns inside it.
      {"latin, digits and arabic", "beIN SPORTS 1 HD عربي", U"beIN SPORTS 1 HD \uFEF2\uFE91\uFEAE\uFECB"},
      // An Arabic first letter makes it right-to-left; the number keeps its own order at the left.
      {"arabic then digits", "قناة 12", U"12 \uFE93\uFE8E\uFEE8\uFED7"},
      // Brackets around a right-to-left paragraph are mirrored, so they still open and close it.
      {"leading and trailing brackets", "[عربي]", U"[\uFEF2\uFE91\uFEAE\uFECB]"},
      // A trailing neutral in a left-to-right paragraph stays at the end.
      {"trailing neutral", "AR | عربي!", U"AR | \uFEF2\uFE91\uFEAE\uFECB!"},
      // An emoji before an Arabic word in a right-to-left paragraph ends up at its right.
      {"emoji inside", "📺 عربي 2", U"2 \uFEF2\uFE91\uFEAE\uFECB \U0001F4FA"},
      {"emoji after an arabic run", "Al Jazeera الجزيرة ⚽", U"Al Jazeera \uFE93\uFEAE\uFEF3\uFEB0\uFEA0\uFEDF\uFE8D ⚽"},
      // Lam followed by alef is one ligature, never two letters.
      {"lam alef ligature", "سلام", U"\uFEE1\uFEFC\uFEB3"},
      // Persian yeh (medial here) takes its forms from the first presentation block.
      {"persian", "نیوز", U"\uFEAF\uFEEE\uFBFF\uFEE7"},
      // Marks and joiners that steer the algorithm have no glyph and are left out.
      {"right-to-left mark and zero-width non-joiner", "\u200Fعر\u200Cبي", U"\uFEF2\uFE91\uFEAE\uFECB"},
      {"text without right-to-left letters", "Globo SP ⚽", U"Globo SP ⚽"},
  };
  for (const VisualCase& c : cases)
    EXPECT_EQ(code_points(text::visual_order(c.logical)), code_points(c.visual)) << c.what;
}

TEST(VisualOrder, AJoinedFormTheFontsLackBecomesThePlainLetter) {
  // Urdu yeh barree has joined forms that DejaVu Sans lacks; lam with alef is one ligature.
  text::set_drawable_forms([](char32_t c) { return c != 0xFBAF && c != 0xFEFC; });
  EXPECT_EQ(code_points(text::visual_order("لے")), code_points(U"\u06D2\uFEDF"));
  EXPECT_EQ(code_points(text::visual_order("سلام")), code_points(U"\uFEE1\u0627\u0644\uFEB3"));
  text::set_drawable_forms([](char32_t) { return true; });
  EXPECT_EQ(code_points(text::visual_order("لے")), code_points(U"\uFBAF\uFEDF"));
}

TEST(VisualOrder, InvalidUtf8ComesBackUntouched) {
  const std::string broken = "\xD8\xB9\xFF\xD8";
  EXPECT_EQ(text::visual_order(broken), broken);
}

TEST(HasRightToLeft, FindsRightToLeftCharactersAnywhereAndNothingElse) {
  const std::string long_latin = "Canais | Esportes e Notícias Ação ";  // past one 16-byte block
  struct Case {
    std::string text;
    bool expected;
  };
  const Case cases[] = {
      {"", false},
      {"ESPN", false},
      {long_latin + long_latin, false},
      {"Первый канал Россия 1", false},
      {"ΕΡΤ1 Ελληνικά", false},
      {"Armenian Հայաստան", false},
      {"千と千尋の神隠し 기생충", false},
      {"🔥 Fogo Cruzado 🎬 ⚽", false},
      {"\xEF\xBB\xBF"
       "BOM first",
       false},
      {"שלום", true},
      {"ع", true},
      {long_latin + long_latin + "ع", true},
      {long_latin + "\u200F", true},
      {"\u202Ebackwards", true},
      {"presentation \uFEFC", true},
      {"syriac \u0710", true},
      {"thaana \u0780", true},
      {"nko \u07CA", true},
      {"adlam \U0001E900", true},
      {"\xD8", false},  // a cut sequence is no character
  };
  for (const Case& c : cases) EXPECT_EQ(text::has_right_to_left(c.text), c.expected) << c.text;
}

TEST(ShownLabel, GivesTheVisualFormOnlyToRightToLeftLabels) {
  const std::string plain = "Carregados 3 itens";
  EXPECT_EQ(text::shown_label(plain).data(), plain.data());
  EXPECT_EQ(code_points(std::string(text::shown_label("Lista 'عربي' recarregada do disco."))),
            code_points(U"Lista '\uFEF2\uFE91\uFEAE\uFECB' recarregada do disco."));
}

}  // namespace
