#include "text/bidi.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <fribidi.h>
}

#include "platform/utf8.h"

namespace orbe {

namespace text {

namespace {

// Bytes at or above this value start the UTF-8 form of U+0580 and beyond; everything below
// (ASCII, continuation bytes, Latin, Greek, Cyrillic, Armenian) cannot start a right-to-left
// character.
constexpr unsigned char kFirstCandidateLead = 0xD6;

bool is_right_to_left_code(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) ||  // Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic
         c == 0x200F || c == 0x202B || c == 0x202E || c == 0x2067 ||  // RLM, RLE, RLO, RLI
         (c >= 0xFB1D && c <= 0xFDFF) ||                              // Hebrew and Arabic presentation forms A
         (c >= 0xFE70 && c <= 0xFEFE) ||                              // Arabic presentation forms B
         (c >= 0x10800 && c <= 0x10FFF) ||                            // historic right-to-left scripts
         (c >= 0x1E800 && c <= 0x1EFFF);                              // Mende Kikakui, Adlam, Arabic maths
}

// Decodes one well-formed UTF-8 sequence at `i` with the program's one decoder; returns its
// length, 0 when it is not one.
std::size_t decode(std::string_view s, std::size_t i, char32_t& out) {
  const platform::DecodedCodePoint d = platform::decode_utf8(s, i);
  if (!d.valid) return 0;
  out = d.code_point;
  return d.length;
}

// Characters that only steer the algorithm or the joining and have no glyph of their own: they
// are left out of the visual text (the fonts would draw them as a missing glyph).
bool is_invisible_control(char32_t c, FriBidiCharType type) {
  return FRIBIDI_IS_EXPLICIT_OR_BN(type) || FRIBIDI_IS_ISOLATE(type) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// Which Arabic presentation forms the fonts lack, by code point from kFormsFirst; filled once at
// start-up, read by every shaping after it.
constexpr char32_t kFormsFirst = 0xFB50;
constexpr char32_t kFormsLast = 0xFEFF;
// Atomic entries: a load on a worker thread may shape while a window sets its fonts up.
std::array<std::atomic<bool>, kFormsLast - kFormsFirst + 1> g_missing_forms{};

bool is_missing_form(char32_t c) {
  if (c < kFormsFirst || c > kFormsLast) return false;
  return g_missing_forms[c - kFormsFirst].load(std::memory_order_relaxed);
}

}  // namespace

bool has_right_to_left(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // Sixteen bytes at a time while none of them can start a right-to-left character.
    const __m128i floor = _mm_set1_epi8(static_cast<char>(kFirstCandidateLead));
    while (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, floor), v)) != 0) break;
      i += 16;
    }
#endif
    while (i < n && p[i] < kFirstCandidateLead) ++i;
    if (i >= n) return false;
    char32_t c = 0;
    const std::size_t length = decode(utf8, i, c);
    if (length == 0) {
      ++i;
      continue;
    }
    if (is_right_to_left_code(c)) return true;
    i += length;
  }
  return false;
}

void append_visual_order(std::string_view logical, std::string& out) {
  // Scratch space kept between calls: a catalogue shapes many names in a row.
  struct Scratch {
    std::vector<FriBidiChar> chars, original;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<FriBidiArabicProp> joining;
    std::vector<FriBidiStrIndex> order;
  };
  thread_local Scratch s;
  s.chars.clear();
  for (std::size_t i = 0; i < logical.size();) {
    char32_t c = 0;
    const std::size_t length = decode(logical, i, c);
    if (length == 0) {
      out.append(logical);
      return;
    }
    s.chars.push_back(c);
    i += length;
  }
  const std::size_t count = s.chars.size();
  const auto n = static_cast<FriBidiStrIndex>(count);
  if (n == 0) return;
  s.types.resize(count);
  s.brackets.resize(count);
  s.levels.resize(count);
  s.joining.resize(count);
  s.order.resize(count);

  fribidi_get_bidi_types(s.chars.data(), n, s.types.data());
  fribidi_get_bracket_types(s.chars.data(), n, s.types.data(), s.brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character
  if (fribidi_get_par_embedding_levels_ex(s.types.data(), s.brackets.data(), n, &direction, s.levels.data()) == 0) {
    out.append(logical);
    return;
  }
  // The text's own characters, for telling which ones to leave out once shaped and reordered.
  s.original = s.chars;

  fribidi_get_joining_types(s.chars.data(), n, s.joining.data());
  fribidi_join_arabic(s.types.data(), n, s.levels.data(), s.joining.data());
  const FriBidiFlags flags = FRIBIDI_FLAG_SHAPE_MIRRORING | FRIBIDI_FLAG_REORDER_NSM | FRIBIDI_FLAGS_ARABIC;
  fribidi_shape(flags, s.levels.data(), n, s.joining.data(), s.chars.data());
  for (FriBidiStrIndex i = 0; i < n; ++i) s.order[static_cast<std::size_t>(i)] = i;
  if (fribidi_reorder_line(flags, s.types.data(), n, 0, direction, s.levels.data(), s.chars.data(), s.order.data()) ==
      0) {
    out.append(logical);
    return;
  }

  out.reserve(out.size() + count * 4);
  for (std::size_t v = 0; v < count; ++v) {
    const auto from = static_cast<std::size_t>(s.order[v]);
    // A ligature stands in the place of its second letter; the first one's place is a filler.
    if ((s.joining[from] & FRIBIDI_MASK_LIGATURED) != 0 && s.chars[v] == FRIBIDI_CHAR_FILL) {
      // Unless the fonts lack the ligature (next to it): then both letters are drawn.
      const bool lacking =
          (v > 0 && is_missing_form(s.chars[v - 1])) || (v + 1 < count && is_missing_form(s.chars[v + 1]));
      if (lacking) platform::append_utf8(out, s.original[from]);
      continue;
    }
    if (is_invisible_control(s.original[from], s.types[from])) continue;
    platform::append_utf8(out, is_missing_form(s.chars[v]) ? s.original[from] : s.chars[v]);
  }
}

void set_drawable_forms(bool (*drawable)(char32_t)) {
  for (char32_t c = kFormsFirst; c <= kFormsLast; ++c)
    g_missing_forms[c - kFormsFirst].store(!drawable(c), std::memory_order_relaxed);
}

std::string visual_order(std::string_view logical) {
  std::string out;
  out.reserve(logical.size() + 8);
  append_visual_order(logical, out);
  return out;
}

std::string_view shown_label(std::string_view logical) {
  if (!has_right_to_left(logical)) return logical;
  // Labels change rarely (a new status, a renamed list); a few hundred distinct ones are kept.
  constexpr std::size_t kKept = 256;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static std::unordered_map<std::string, std::string, Hash, std::equal_to<>> cache;
  if (const auto it = cache.find(logical); it != cache.end()) return it->second;
  if (cache.size() >= kKept) cache.clear();
  return cache.emplace(std::string(logical), visual_order(logical)).first->second;
}

}  // namespace text

}  // namespace orbe
