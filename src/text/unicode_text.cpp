/*
 * Checks, trims, lower-cases and searches UTF-8 text. Stretches of ASCII go through fast paths of
 * sixteen or eight bytes; other characters are mostly decoded one by one and looked up in the
 * tables of unicode_tables.inc, which hold the case and white-space properties. Malformed bytes
 * make the check fail, stop a trim and pass through lower-casing as they are. The searches compare
 * plain bytes, so a caller who wants case ignored has to lower-case both sides first.
 */
#include "text/unicode_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/utf8.h"

namespace orbe {

namespace unicode {
namespace {

#include "text/unicode_tables.inc"

// A two-stage look-up: the high bits of the code point choose a block, the low bits a place in it,
// and the entry there is the index of the record. The mask only works while kBlock is a power of
// two, equal to 1 << kShift. Values past U+10FFFF share record 0 instead of reading beyond the
// first table.
const CaseRecord& record_of(char32_t cp) {
  if (cp >= 0x110000) return kRecords[0];
  return kRecords[kStage2[kStage1[cp >> kShift] * kBlock + (cp & (kBlock - 1))]];
}

std::uint8_t flags_of(char32_t cp) { return record_of(cp).flags; }

// Decodes the well-formed sequence at `i`. Returns its length (0 when the bytes there are not a
// well-formed sequence) and stores the code point.
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
  const platform::DecodedCodePoint d = platform::decode_utf8(s, i);
  if (!d.valid) return 0;
  cp = d.code_point;
  return d.length;
}

// Writes up to four bytes without a bounds check, so the caller provides the room. U+03C2 becomes
// CF 82: 0x3C2 >> 6 is 0x0F, and the low six bits are 0x02.
std::size_t encode(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The code point that ends just before `end`, with the position where it starts; false when the
// bytes there are not a well-formed sequence.
bool decode_before(std::string_view s, std::size_t end, char32_t& cp, std::size_t& start) {
  // `end` must be above zero, or this wraps around. The comparison with `end` below rejects a
  // stray continuation byte: for 'A' followed by 0x80, the step back lands on 'A', whose length of
  // 1 ends one byte too early.
  std::size_t i = end - 1;
  for (int back = 0; back < 3 && i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++back) --i;
  const std::size_t len = decode(s, i, cp);
  start = i;
  return len != 0 && i + len == end;
}

// Final_Sigma: the capital sigma at [at, at + 2) follows a cased letter (case-ignorable
// characters between them allowed) and is not followed by one (likewise).
bool is_final_sigma(std::string_view s, std::size_t at) {
  // The cased flag is tested before the case-ignorable one, so a character with both ends the scan
  // as a cased letter. Malformed bytes end it like any other character that is neither.
  bool after_cased = false;
  for (std::size_t end = at; end > 0;) {
    char32_t cp = 0;
    std::size_t start = 0;
    if (!decode_before(s, end, cp, start)) break;
    const std::uint8_t f = flags_of(cp);
    if (f & kFlagCased) {
      after_cased = true;
      break;
    }
    if (!(f & kFlagCaseIgnorable)) break;
    end = start;
  }
  if (!after_cased) return false;
  // The capital sigma takes two bytes (CE A3), hence the 2. Reaching the end of the text counts as
  // not being followed by a letter, so the last sigma of a word is final.
  for (std::size_t i = at + 2; i < s.size();) {
    char32_t cp = 0;
    const std::size_t len = decode(s, i, cp);
    if (len == 0) break;
    const std::uint8_t f = flags_of(cp);
    if (f & kFlagCased) return false;
    if (!(f & kFlagCaseIgnorable)) break;
    i += len;
  }
  return true;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Lower-cases eight ASCII bytes at once: adds 0x20 to every byte from 'A' to 'Z'.
std::uint64_t ascii_lower8(std::uint64_t x) {
  // Each sum sets a byte's high bit from a threshold on: 'A' + 0x3F and '[' + 0x25 both give 0x80,
  // while 'Z' + 0x25 stays at 0x7F. The high bit moved down by two is 0x20, the distance to lower
  // case. All bytes must be below 0x80, or a sum could carry into its neighbour.
  const std::uint64_t ge_a = x + (0x80 - 'A') * kOnes;
  const std::uint64_t gt_z = x + (0x7F - 'Z') * kOnes;
  return x | ((ge_a & ~gt_z & kHighBits) >> 2);
}

bool is_ascii_white_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    while (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(v) != 0) break;
      i += 16;
    }
#endif
    while (i + 8 <= n) {
      std::uint64_t x;
      std::memcpy(&x, p + i, 8);
      if (x & kHighBits) break;
      i += 8;
    }
    if (i >= n) break;
    // Reached with an ASCII byte when a non-ASCII one follows within the same word, or when fewer
    // than eight bytes are left.
    if (static_cast<unsigned char>(p[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = decode(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool is_white_space(char32_t cp) { return (flags_of(cp) & kFlagWhiteSpace) != 0; }

// The result is a view into the caller's text, empty when everything is white space. Malformed
// bytes count as content and stop the trim on their side.
std::string_view trim(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e) {
    const auto c = static_cast<unsigned char>(text[b]);
    if (c < 0x80) {
      if (!is_ascii_white_space(c)) break;
      ++b;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = decode(text, b, cp);
    if (len == 0 || !is_white_space(cp)) break;
    b += len;
  }
  while (e > b) {
    const auto c = static_cast<unsigned char>(text[e - 1]);
    if (c < 0x80) {
      if (!is_ascii_white_space(c)) break;
      --e;
      continue;
    }
    char32_t cp = 0;
    std::size_t start = 0;
    // The test against `b` keeps the end from moving in front of the start already found.
    if (!decode_before(text, e, cp, start) || start < b || !is_white_space(cp)) break;
    e = start;
  }
  return text.substr(b, e - b);
}

#if defined(__SSE2__)
namespace {

// Lower-cases sixteen ASCII bytes; signed compares are exact for them.
__m128i ascii_lower16(__m128i v) {
  const __m128i upper =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
  return _mm_or_si128(v, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
}

// A text of 16 to 64 bytes that is all ASCII, in whole vectors (the last one overlapping the one
// before it). False, with nothing written, when the text holds other bytes.
bool lower_short_ascii(const char* p, std::size_t n, char* out) {
  // Needs at least 16 bytes, or the last load would start before the text. With 20 bytes the
  // vectors start at 0 and 4, and the twelve bytes they share are written twice with the same
  // values.
  __m128i any = _mm_setzero_si128();
  for (std::size_t i = 0; i + 16 <= n; i += 16)
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
  if (_mm_movemask_epi8(any) != 0) return false;
  for (std::size_t i = 0; i + 16 <= n; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     ascii_lower16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16),
                   ascii_lower16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16))));
  return true;
}

}  // namespace
#endif

std::size_t lower_into(std::string_view text, char* out) {
  const char* p = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  // Most names are short and plain ASCII.
  if (n >= 16 && n <= 64 && lower_short_ascii(p, n, out)) return n;
#endif
  if (n >= 8 && n < 16) {  // two overlapping words
    std::uint64_t head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    if (((head | tail) & kHighBits) == 0) {
      head = ascii_lower8(head);
      tail = ascii_lower8(tail);
      std::memcpy(out, &head, 8);
      std::memcpy(out + n - 8, &tail, 8);
      return n;
    }
  }
  // Reading and writing positions are separate because a lower-case form can be longer than its
  // capital: U+023A takes two bytes, its lower case U+2C65 three. `out` therefore needs
  // lower_capacity(n) bytes; nothing here checks it.
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < n) {
#if defined(__SSE2__)
    while (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(v) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), ascii_lower16(v));
      i += 16;
      o += 16;
    }
#endif
    while (i + 8 <= n) {
      std::uint64_t x;
      std::memcpy(&x, p + i, 8);
      if (x & kHighBits) break;
      x = ascii_lower8(x);
      std::memcpy(out + o, &x, 8);
      i += 8;
      o += 8;
    }
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(p[i]);
    if (c < 0x80) {
      out[o++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
      ++i;
      continue;
    }
    // A lead byte in this range with a continuation byte is always well-formed, so no decoding
    // call is needed. C3 89 gives 0xC9, whose lower case 0xE9 is written as C3 A9. Entries must
    // fit two bytes; a zero entry leaves the character to the general path, which the capital
    // sigma needs to reach its check below.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (static_cast<unsigned char>(p[i + 1]) & 0xC0) == 0x80) {
      const unsigned two = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(p[i + 1]) & 0x3Fu);
      if (const unsigned lower = kTwoByteLower[two - 0x80]; lower != 0) {
        out[o] = static_cast<char>(0xC0 | (lower >> 6));
        out[o + 1] = static_cast<char>(0x80 | (lower & 0x3F));
        i += 2;
        o += 2;
        continue;
      }
    }
    char32_t cp = 0;
    const std::size_t len = decode(text, i, cp);
    if (len == 0) {
      out[o++] = p[i++];
      continue;
    }
    const CaseRecord& r = record_of(cp);
    // This comes before the table's answer because the form depends on the neighbours. They are
    // read from the input, not from the lowered output.
    if (cp == 0x03A3 && is_final_sigma(text, i)) {
      o += encode(0x03C2, out + o);
    } else if (r.special_length != 0) {
      std::memcpy(out + o, kSpecial + r.special_offset, r.special_length);
      o += r.special_length;
    } else {
      // The sum is signed because the lower case can lie below the capital: U+1E9E goes down by
      // 0x1DBF to U+00DF.
      o += encode(static_cast<char32_t>(static_cast<std::int32_t>(cp) + r.delta), out + o);
    }
    i += len;
  }
  return o;
}

std::string to_lower(std::string_view text) {
  // Sized for the worst case first, then cut to the bytes really written, which saves a measuring
  // pass.
  std::string out(lower_capacity(text.size()), '\0');
  out.resize(lower_into(text, out.data()));
  return out;
}

std::size_t find(std::string_view haystack, std::string_view needle, std::size_t from) {
  const std::size_t n = haystack.size();
  const std::size_t k = needle.size();
  // Testing `from` first keeps n - from from wrapping, and the subtraction avoids an overflow of
  // from + k. An empty needle is found at `from` itself, even at the very end.
  if (from > n || k > n - from) return std::string_view::npos;
  if (k == 0) return from;
  const char* h = haystack.data();
  if (k == 1) {
    const void* hit = std::memchr(h + from, needle[0], n - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - h) : std::string_view::npos;
  }
  std::size_t i = from;
#if defined(__SSE2__)
  // Compares the first and the last byte of the needle at sixteen positions at once and checks
  // the rest only where both match.
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[k - 1]);
  // The second load reads sixteen bytes from i + k - 1, so that is the load which must stay inside
  // the text.
  while (i + k - 1 + 16 <= n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + k - 1));
    auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      // Both end bytes already match, which leaves k - 2 to compare, none for a needle of two.
      // Clearing the lowest bit after a miss takes the candidates from left to right, so the first
      // hit is the leftmost.
      if (std::memcmp(h + i + bit + 1, needle.data() + 1, k - 2) == 0) return i + bit;
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  // Covers the starting positions the vectors could not take; those before `i` have been ruled
  // out.
  return haystack.find(needle, i);
}

std::size_t rfind_byte(std::string_view text, char byte) {
  std::size_t end = text.size();
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  while (end >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end - 16));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
    // The highest set bit is the last match in the block: for a mask of 0x12, clz gives 27 and the
    // match is at offset 4.
    if (mask != 0) return end - 16 + static_cast<std::size_t>(31 - __builtin_clz(mask));
    end -= 16;
  }
#endif
  return text.substr(0, end).rfind(byte);
}

}  // namespace unicode

}  // namespace orbe
