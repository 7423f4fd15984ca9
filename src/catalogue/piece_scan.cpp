#include "catalogue/piece_scan.h"

#include <cstring>

#include "catalogue/unicode_text.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORBE_SCAN_SSSE3 1
#endif

namespace {

constexpr std::string_view kMarker = "#EXT-X-";

// Classifies the marker at `at` (the text there begins with "#EXT-X-").
void note_marker(std::string_view piece, std::size_t at, PieceScan& scan) {
  const std::string_view rest = piece.substr(at + kMarker.size());
  if (rest.substr(0, 14) == "TARGETDURATION" || rest.substr(0, 13) == "PLAYLIST-TYPE") scan.media_marker = true;
  if (scan.first_stream_inf == std::string_view::npos && rest.substr(0, 10) == "STREAM-INF") scan.first_stream_inf = at;
}

void reset_marks(std::size_t size, PieceMarks& marks) {
  marks.line_feeds.assign(size / 64 + 2, 0);
  marks.quotes.assign(size / 64 + 2, 0);
}

PieceScan scan_portable(std::string_view piece, PieceMarks& marks) {
  PieceScan scan;
  reset_marks(piece.size(), marks);
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '\n') marks.line_feeds[i >> 6] |= std::uint64_t{1} << (i & 63);
    if (piece[i] == '"') marks.quotes[i >> 6] |= std::uint64_t{1} << (i & 63);
  }
  scan.valid_utf8 = unicode::is_valid_utf8(piece);
  if (!scan.valid_utf8) return scan;
  for (std::size_t at = unicode::find(piece, kMarker); at != std::string_view::npos && !scan.media_marker;
       at = unicode::find(piece, kMarker, at + 1))
    note_marker(piece, at, scan);
  return scan;
}

#if defined(ORBE_SCAN_SSSE3)

// UTF-8 validation sixteen bytes at a time after Keiser and Lemire, "Validating UTF-8 in less
// than one instruction per byte" (2021): three nibble lookups flag every malformed pair of
// bytes, and the lengths of three- and four-byte sequences are checked separately. In the same
// loop '#' followed six bytes later by '-' marks the places where "#EXT-X-" may begin.
#define ORBE_SSSE3 __attribute__((target("ssse3")))

struct Ssse3Scan {
  __m128i byte1_high, byte1_low, byte2_high, incomplete_above;
  __m128i previous, error, previous_incomplete;
};

ORBE_SSSE3 Ssse3Scan start_ssse3_scan() {
  constexpr char kTooShort = 1, kTooLong = 2, kOverlong3 = 4, kTooLarge = 8, kSurrogate = 16, kOverlong2 = 32;
  constexpr char kTooLarge1000 = 64, kOverlong4 = 64;
  constexpr char kTwoConts = static_cast<char>(128);
  constexpr char kCarry = static_cast<char>(kTooShort | kTooLong | kTwoConts);
  constexpr char kLarge = static_cast<char>(kCarry | kTooLarge | kTooLarge1000);
  constexpr char kConts8 = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4);
  constexpr char kConts9 = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge);
  constexpr char kContsAB = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge);
  Ssse3Scan s;
  // Indexed by the high nibble of the first byte of a pair, its low nibble, the high nibble of
  // the second byte.
  s.byte1_high = _mm_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
                               kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                               kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  s.byte1_low = _mm_setr_epi8(static_cast<char>(kCarry | kOverlong3 | kOverlong2 | kOverlong4),
                              static_cast<char>(kCarry | kOverlong2), kCarry, kCarry,
                              static_cast<char>(kCarry | kTooLarge), kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                              kLarge, kLarge, static_cast<char>(kLarge | kSurrogate), kLarge, kLarge);
  s.byte2_high = _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                               kConts8, kConts9, kContsAB, kContsAB, kTooShort, kTooShort, kTooShort, kTooShort);
  // Above these, the last bytes of a block open a sequence that the block does not finish.
  s.incomplete_above = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                                     static_cast<char>(0xDF), static_cast<char>(0xBF));
  s.previous = s.error = s.previous_incomplete = _mm_setzero_si128();
  return s;
}

// One block of sixteen bytes at `block`, with the sixteen bytes six further on at `later`;
// records its line feeds and quotes (16 bits each at `feeds` and `quotes`) and returns the places
// where a marker may begin.
ORBE_SSSE3 inline unsigned ssse3_step(Ssse3Scan& s, const char* block, const char* later, char* feeds, char* quotes) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const auto feed_bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(input, _mm_set1_epi8('\n'))));
  const auto quote_bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(input, _mm_set1_epi8('"'))));
  std::memcpy(feeds, &feed_bits, 2);
  std::memcpy(quotes, &quote_bits, 2);
  const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(later));
  const auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_and_si128(_mm_cmpeq_epi8(input, _mm_set1_epi8('#')), _mm_cmpeq_epi8(ahead, _mm_set1_epi8('-')))));
  if (_mm_movemask_epi8(input) == 0) {
    s.error = _mm_or_si128(s.error, s.previous_incomplete);
    s.previous_incomplete = _mm_setzero_si128();
  } else {
    const __m128i prev1 = _mm_alignr_epi8(input, s.previous, 15);
    const __m128i cases =
        _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(s.byte1_high, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                                    _mm_shuffle_epi8(s.byte1_low, _mm_and_si128(prev1, nibble))),
                      _mm_shuffle_epi8(s.byte2_high, _mm_and_si128(_mm_srli_epi16(input, 4), nibble)));
    const __m128i prev2 = _mm_alignr_epi8(input, s.previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(input, s.previous, 13);
    const __m128i must_continue = _mm_and_si128(
        _mm_or_si128(_mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80))),
                     _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)))),
        _mm_set1_epi8(static_cast<char>(0x80)));
    s.error = _mm_or_si128(s.error, _mm_xor_si128(must_continue, cases));
    s.previous_incomplete = _mm_subs_epu8(input, s.incomplete_above);
  }
  s.previous = input;
  return candidates;
}

// The marks are written sixteen bits per block into the words, which on x86 (little-endian)
// puts block k's bits at positions 16k to 16k + 15.
ORBE_SSSE3 PieceScan scan_ssse3(std::string_view piece, PieceMarks& marks) {
  PieceScan scan;
  reset_marks(piece.size(), marks);
  char* feeds = reinterpret_cast<char*>(marks.line_feeds.data());
  char* quotes = reinterpret_cast<char*>(marks.quotes.data());
  Ssse3Scan s = start_ssse3_scan();
  auto markers = [&](unsigned candidates, std::size_t position) {
    while (candidates != 0) {
      const std::size_t at = position + static_cast<std::size_t>(__builtin_ctz(candidates));
      candidates &= candidates - 1;
      if (piece.substr(at, kMarker.size()) == kMarker) note_marker(piece, at, scan);
    }
  };
  const char* p = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  for (; i + 16 + 6 <= n; i += 16)
    if (const unsigned c = ssse3_step(s, p + i, p + i + 6, feeds + i / 8, quotes + i / 8)) markers(c, i);
  // The last bytes, padded with zeros (ASCII, and never part of a marker).
  alignas(16) char tail[64] = {};
  std::memcpy(tail, p + i, n - i);
  for (std::size_t j = 0; i + j < n; j += 16)
    if (const unsigned c = ssse3_step(s, tail + j, tail + j + 6, feeds + (i + j) / 8, quotes + (i + j) / 8))
      markers(c, i + j);
  const __m128i error = _mm_or_si128(s.error, s.previous_incomplete);
  scan.valid_utf8 = _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
  return scan;
}

bool has_ssse3() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return yes;
}

#endif

}  // namespace

PieceScan scan_piece(std::string_view piece, PieceMarks& marks) {
#if defined(ORBE_SCAN_SSSE3)
  if (has_ssse3()) return scan_ssse3(piece, marks);
#endif
  return scan_portable(piece, marks);
}
