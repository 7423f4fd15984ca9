// The text rules: White_Space trimming, full lower-casing, UTF-8 validity and the substring search.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue/piece_scan.h"
#include "platform/utf8.h"
#include "text/unicode_text.h"

using namespace orbe;

namespace {

// Building the text from a number keeps invisible characters readable in the tests.
std::string utf8(char32_t cp) {
  std::string s;
  platform::append_utf8(s, cp);
  return s;
}

TEST(Trim, RemovesExactlyTheWhiteSpaceSet) {
  // The set covers encodings of one byte (up to U+0020), two bytes (U+0085 and U+00A0) and three
  // bytes (from U+1680), so trimming cannot work on single bytes.
  const std::vector<char32_t> white = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                       0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                       0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t cp : white) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    EXPECT_TRUE(unicode::is_white_space(cp));
    // Two copies at the end make the backward scan step over a whole encoded character more than
    // once.
    EXPECT_EQ(unicode::trim(utf8(cp) + "Ação" + utf8(cp) + utf8(cp)), "Ação");
  }
  // Look-alikes that are not White_Space stay, at either end.
  for (char32_t cp : {char32_t{0xFEFF}, char32_t{0x200B}, char32_t{0x180E}, char32_t{0x1C}, char32_t{0x00AD}}) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    EXPECT_FALSE(unicode::is_white_space(cp));
    const std::string text = utf8(cp) + "x" + utf8(cp);
    EXPECT_EQ(unicode::trim(text), text);
  }
  // White space between the words is kept, both spaces of it.
  EXPECT_EQ(unicode::trim(" \t a  b \r\n"), "a  b");
  EXPECT_EQ(unicode::trim("   "), "");
  EXPECT_EQ(unicode::trim(""), "");
  // A malformed byte at an end is not white space.
  EXPECT_EQ(unicode::trim(" \xA0 "), "\xA0");
}

TEST(Lower, FullDefaultMapping) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Several results differ in length from their input: U+0130 goes from two bytes to three, and
  // the Kelvin sign from three bytes to one. Output offsets therefore cannot be taken from input
  // offsets.
  const Case cases[] = {
      {"FILMES | AÇÃO", "filmes | ação"},
      {"SÉRIES", "séries"},
      {"ÓPERA Über ÑANDÚ", "ópera über ñandú"},
      {"İstanbul", "i\xCC\x87stanbul"},  // U+0130 becomes i and U+0307 (SpecialCasing)
      {"ПЕРВЫЙ КАНАЛ", "первый канал"},
      {"ΕΛΛΗΝΙΚΆ", "ελληνικά"},
      {"\xE2\x84\xAA", "k"},                     // KELVIN SIGN
      {"\xE1\xB2\x90", "\xE1\x83\x90"},          // GEORGIAN MTAVRULI AN -> AN
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // DESERET CAPITAL LONG I (four bytes)
      {"\xE1\xBE\x88", "\xE1\xBE\x80"},          // U+1F88 -> U+1F80
      {"ẞ", "ß"},
      {"Ⱥ", "ⱥ"},  // grows from two bytes to three
      {"ß 한국 東京 🔥", "ß 한국 東京 🔥"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{", "abcdefghijklmnopqrstuvwxyz@[`{"},
      // Final_Sigma: a capital sigma after a cased letter and not before one is final.
      {"ΟΔΟΣ", "οδος"},
      {"ΟΔΟΣ ΟΔΟΣ.", "οδος οδος."},
      {"ΣΑΣ", "σας"},
      {"Σ", "σ"},
      {"ΑΣ'Α", "ασ'α"},  // the apostrophe is case-ignorable: a letter still follows
      {"Α'Σ", "α'ς"},
      {"1Σ", "1σ"},
      // Bytes that are not UTF-8 are kept.
      {"A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(unicode::to_lower(c.in), c.out);
  }
}

TEST(Lower, AsciiRunsOfEveryLengthWithAndWithoutOtherLetters) {
  // Lengths from 0 to 80 put the end of the text at many offsets, so code that works in blocks is
  // tried with full blocks and with leftovers of different sizes.
  for (std::size_t n = 0; n <= 80; ++n) {
    std::string text, expected;
    for (std::size_t i = 0; i < n; ++i) {
      // The eleven characters include @ and [, the neighbours of A and Z, and ` and {, the
      // neighbours of a and z. A range test that is off by one would change one of them.
      const char c = "AbZz@[`{ 9M"[i % 11];
      text += c;
      expected += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    EXPECT_EQ(unicode::to_lower(text), expected) << n;
    // The four bytes of "ÇÉ" go at the start, in the middle and at the end, so ASCII runs stop and
    // resume at changing offsets. Cutting at n / 2 is fine because the text is pure ASCII, and the
    // lowered copy has the same length.
    for (std::size_t at : {std::size_t{0}, n / 2, n}) {
      const std::string mixed = text.substr(0, at) + "ÇÉ" + text.substr(at);
      const std::string lowered = expected.substr(0, at) + "çé" + expected.substr(at);
      EXPECT_EQ(unicode::to_lower(mixed), lowered) << n << " / " << at;
    }
  }
}

// A reference check for well-formed UTF-8, one code point at a time.
bool reference_valid(const std::string& s) {
  // The step is the decoded length, so each check begins at the start of a sequence. Empty text is
  // valid.
  for (std::size_t i = 0; i < s.size();) {
    const platform::DecodedCodePoint d = platform::decode_utf8(s, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

TEST(Utf8, MalformedSequencesAtEveryPositionAndBlockBoundary) {
  // The kinds of error are stray continuation bytes, overlong forms (C0 80, E0 9F BF, F0 8F BF
  // BF), surrogates (ED A0 80 is U+D800), values above U+10FFFF (F4 90 80 80), bytes that can
  // never lead, and sequences cut short. The last entry is a valid "ç" with one continuation byte
  // too many.
  const std::vector<std::string> bad = {"\x80",
                                        "\xBF",
                                        "\xC0\x80",
                                        "\xC1\xBF",
                                        "\xC3",
                                        "\xE0\x80\x80",
                                        "\xE0\x9F\xBF",
                                        "\xED\xA0\x80",
                                        "\xED\xBF\xBF",
                                        "\xE2\x82",
                                        "\xF0\x80\x80\x80",
                                        "\xF0\x8F\xBF\xBF",
                                        "\xF4\x90\x80\x80",
                                        "\xF5\x80\x80\x80",
                                        "\xFF",
                                        "\xF0\x9F\x94",
                                        "\xC3\xA7\xA7"};
  // These sit on the edges of the valid ranges: U+0080, U+07FF, U+0800, U+D7FF and U+E000 on
  // either side of the surrogates, U+FFFF, U+10000 and U+10FFFF.
  const std::vector<std::string> good = {"\xC2\x80",
                                         "\xDF\xBF",
                                         "\xE0\xA0\x80",
                                         "\xED\x9F\xBF",
                                         "\xEE\x80\x80",
                                         "\xEF\xBF\xBF",
                                         "\xF0\x90\x80\x80",
                                         "\xF4\x8F\xBF\xBF",
                                         "ç",
                                         "🔥"};
  // Sixteen-byte blocks and the padded tail meet at many places within these lengths.
  for (std::size_t before = 0; before < 72; ++before) {
    // With nothing after it, a sequence cut short meets the end of the text; otherwise it meets an
    // ASCII letter. With 15 bytes before it, "ç" occupies bytes 15 and 16 and so straddles two
    // sixteen-byte blocks.
    for (std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{20}}) {
      for (const std::string& seq : bad) {
        const std::string s = std::string(before, 'a') + seq + std::string(after, 'b');
        SCOPED_TRACE(testing::Message() << before << " + bad " << seq.size() << " + " << after);
        EXPECT_FALSE(unicode::is_valid_utf8(s));
        // Each level is called directly, so a fault in one instruction set shows up under its own
        // number.
        for (ScanLevel level : available_scan_levels()) {
          PieceMarks marks;
          EXPECT_FALSE(scan_piece_with(level, s, marks).valid_utf8) << static_cast<int>(level);
        }
      }
      for (const std::string& seq : good) {
        const std::string s = std::string(before, 'a') + seq + std::string(after, 'b');
        SCOPED_TRACE(testing::Message() << before << " + good " << seq.size() << " + " << after);
        EXPECT_TRUE(unicode::is_valid_utf8(s));
        for (ScanLevel level : available_scan_levels()) {
          PieceMarks marks;
          EXPECT_TRUE(scan_piece_with(level, s, marks).valid_utf8) << static_cast<int>(level);
        }
      }
    }
  }
}

TEST(Utf8, AgreesWithTheReferenceOnRandomText) {
  // The fixed seed, and plain remainders instead of a library distribution, give the same texts on
  // each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::vector<std::string> atoms = {"a",    "\n",   "\"",       "é",        "ção",          "東",     "🔥",
                                          "\x80", "\xC3", "\xE2\x82", "\xF0\x9F", "\xED\xA0\x80", "#EXT-X-"};
  for (int round = 0; round < 4000; ++round) {
    std::string s;
    const int n = static_cast<int>(rng() % 90);
    for (int i = 0; i < n; ++i) {
      const std::size_t k = rng() % 100;
      // About 60 in 100 picks are plain letters. The rest index the thirteen atoms: k = 60 gives
      // 60 % 13 = 8, the lone lead byte C3. Atoms can join up, as C3 followed by 80 is a valid
      // "À", so only the reference can say whether the whole text is valid.
      s += k < 60 ? std::string(1, static_cast<char>('a' + k % 26)) : atoms[k % atoms.size()];
    }
    SCOPED_TRACE(s);
    const bool expected = reference_valid(s);
    EXPECT_EQ(unicode::is_valid_utf8(s), expected);
    for (ScanLevel level : available_scan_levels()) {
      PieceMarks marks;
      EXPECT_EQ(scan_piece_with(level, s, marks).valid_utf8, expected) << static_cast<int>(level);
    }
  }
}

std::vector<std::size_t> marked(const std::vector<std::uint64_t>& bits, std::size_t size) {
  std::vector<std::size_t> at;
  // The loop relies on next_mark giving a value of at least size when no mark is left. Only
  // positions below size are collected, so comparisons ignore anything the words hold beyond the
  // text.
  for (std::size_t i = next_mark(bits, 0, size); i < size; i = next_mark(bits, i + 1, size)) at.push_back(i);
  return at;
}

TEST(PieceScan, FindsMarkersLineFeedsAndQuotesWithEveryInstructionSet) {
  for (ScanLevel level : available_scan_levels()) {
    SCOPED_TRACE(static_cast<int>(level));
    for (std::size_t pad = 0; pad < 70; ++pad) {
      SCOPED_TRACE(pad);
      // With pad 0 the line feeds are at 0, 18 and 49, the quotes at 1 and 48, and the stream
      // marker at 19. The VERSION line shares the #EXT-X- prefix but must count neither as a media
      // marker nor as the stream marker. Raising pad slides all of them across block boundaries.
      const std::string text = std::string(pad, 'x') + "\n\"#EXT-X-VERSION:3\n#EXT-X-STREAM-INF:BANDWIDTH=1\"\n";
      PieceMarks marks;
      const PieceScan scan = scan_piece_with(level, text, marks);
      EXPECT_TRUE(scan.valid_utf8);
      EXPECT_FALSE(scan.media_marker);
      EXPECT_EQ(scan.first_stream_inf, text.find("#EXT-X-STREAM-INF"));
      EXPECT_EQ(marked(marks.line_feeds, text.size()),
                (std::vector<std::size_t>{pad, text.find('\n', pad + 1), text.size() - 1}));
      EXPECT_EQ(marked(marks.quotes, text.size()), (std::vector<std::size_t>{pad + 1, text.rfind('"')}));
      // A media marker counts in the middle of a line too, and either of the two tags used here is
      // enough. The marks are reused because only the returned flag is read.
      const std::string media = std::string(pad, ' ') + "x #EXT-X-PLAYLIST-TYPE:VOD";
      EXPECT_TRUE(scan_piece_with(level, media, marks).media_marker);
      EXPECT_TRUE(scan_piece_with(level, std::string(pad, 'z') + "#EXT-X-TARGETDURATION:10", marks).media_marker);
    }
    PieceMarks marks;
    // The tag lacks its last letter, so a match would mean that the scan had looked past the end
    // of the text.
    EXPECT_FALSE(scan_piece_with(level, "#EXT-X-STREAM-IN", marks).media_marker);
    EXPECT_EQ(scan_piece_with(level, "#EXT-X-STREAM-IN", marks).first_stream_inf, std::string_view::npos);
    // The text before the tag is 22 bytes long. The tag is found inside another line, at the very
    // end and without a colon after it.
    EXPECT_EQ(scan_piece_with(level, "#EXTINF:-1 tvg-id=\"x\",#EXT-X-STREAM-INF", marks).first_stream_inf, 22u);
  }
}

// Every instruction set marks the same places on random text.
TEST(PieceScan, InstructionSetsAgree) {
  std::mt19937 rng(3);
  for (int round = 0; round < 3000; ++round) {
    std::string s(rng() % 200, 'a');
    // The "é" in the literal is two bytes, which makes twelve choices in all. Each byte is drawn
    // on its own, so many texts are malformed.
    for (char& c : s) c = "ab\n\"#-EXT é"[rng() % 12];
    PieceMarks expected;
    const PieceScan first = scan_piece_with(ScanLevel::Portable, s, expected);
    for (ScanLevel level : available_scan_levels()) {
      PieceMarks marks;
      const PieceScan scan = scan_piece_with(level, s, marks);
      ASSERT_EQ(scan.valid_utf8, first.valid_utf8) << s;
      // For malformed text only the verdict has to agree; the marks and the stream position are
      // not compared.
      if (!first.valid_utf8) continue;
      EXPECT_EQ(marked(marks.line_feeds, s.size()), marked(expected.line_feeds, s.size()));
      EXPECT_EQ(marked(marks.quotes, s.size()), marked(expected.quotes, s.size()));
      EXPECT_EQ(scan.first_stream_inf, first.first_stream_inf);
    }
  }
}

TEST(Find, AgreesWithStringFind) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20000; ++round) {
    std::string hay(rng() % 80, 'a');
    // A small alphabet makes partial and repeated matches common. Needles have up to four letters
    // and can be empty.
    for (char& c : hay) c = "abc\n"[rng() % 4];
    std::string needle(rng() % 5, 'a');
    for (char& c : needle) c = "abc"[rng() % 3];
    // The start runs from 0 to one past the size. At the size an empty needle is still found; one
    // further on, string_view::find returns npos, and unicode::find must do the same.
    const std::size_t from = rng() % (hay.size() + 2);
    ASSERT_EQ(unicode::find(hay, needle, from), std::string_view(hay).find(needle, from))
        << hay << " / " << needle << " / " << from;
  }
}

}  // namespace
