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

PieceScan scan_portable(std::string_view piece) {
  PieceScan scan;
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
__attribute__((target("ssse3"))) PieceScan scan_ssse3(std::string_view piece) {
  constexpr char kTooShort = 1, kTooLong = 2, kOverlong3 = 4, kTooLarge = 8, kSurrogate = 16, kOverlong2 = 32;
  constexpr char kTooLarge1000 = 64, kOverlong4 = 64;
  constexpr char kTwoConts = static_cast<char>(128);
  constexpr char kCarry = static_cast<char>(kTooShort | kTooLong | kTwoConts);
  const __m128i byte1_high = _mm_setr_epi8(
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts, kTwoConts, kTwoConts,
      kTwoConts, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  const char large = static_cast<char>(kCarry | kTooLarge | kTooLarge1000);
  const __m128i byte1_low =
      _mm_setr_epi8(static_cast<char>(kCarry | kOverlong3 | kOverlong2 | kOverlong4), static_cast<char>(kCarry | kOverlong2),
                    kCarry, kCarry, static_cast<char>(kCarry | kTooLarge), large, large, large, large, large, large, large,
                    large, static_cast<char>(large | kSurrogate), large, large);
  const char conts8 = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4);
  const char conts9 = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge);
  const char conts_ab = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge);
  const __m128i byte2_high =
      _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, conts8,
                    conts9, conts_ab, conts_ab, kTooShort, kTooShort, kTooShort, kTooShort);
  // A block whose last bytes open a sequence that the block does not finish.
  const __m128i incomplete_above = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                 static_cast<char>(0xEF), static_cast<char>(0xDF), static_cast<char>(0xBF));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i hash = _mm_set1_epi8('#');
  const __m128i dash = _mm_set1_epi8('-');
  const __m128i third_lead = _mm_set1_epi8(static_cast<char>(0xE0 - 0x80));
  const __m128i fourth_lead = _mm_set1_epi8(static_cast<char>(0xF0 - 0x80));
  const __m128i high_bit = _mm_set1_epi8(static_cast<char>(0x80));

  PieceScan scan;
  __m128i previous = _mm_setzero_si128();
  __m128i error = _mm_setzero_si128();
  __m128i previous_incomplete = _mm_setzero_si128();

  // One block of sixteen bytes at `block`, and the sixteen bytes six further on.
  auto step = [&](const char* block, const char* later, std::size_t position) {
    const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(later));
    auto candidates = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(input, hash), _mm_cmpeq_epi8(ahead, dash))));
    if (_mm_movemask_epi8(input) == 0) {
      error = _mm_or_si128(error, previous_incomplete);
      previous_incomplete = _mm_setzero_si128();
    } else {
      const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
      const __m128i cases = _mm_and_si128(
          _mm_and_si128(_mm_shuffle_epi8(byte1_high, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                        _mm_shuffle_epi8(byte1_low, _mm_and_si128(prev1, nibble))),
          _mm_shuffle_epi8(byte2_high, _mm_and_si128(_mm_srli_epi16(input, 4), nibble)));
      const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
      const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
      const __m128i must_continue =
          _mm_and_si128(_mm_or_si128(_mm_subs_epu8(prev2, third_lead), _mm_subs_epu8(prev3, fourth_lead)), high_bit);
      error = _mm_or_si128(error, _mm_xor_si128(must_continue, cases));
      previous_incomplete = _mm_subs_epu8(input, incomplete_above);
    }
    previous = input;
    while (candidates != 0) {
      const std::size_t at = position + static_cast<std::size_t>(__builtin_ctz(candidates));
      candidates &= candidates - 1;
      if (at < piece.size() && piece.substr(at, kMarker.size()) == kMarker) note_marker(piece, at, scan);
    }
  };

  const char* p = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  for (; i + 16 + 6 <= n; i += 16) step(p + i, p + i + 6, i);
  // The last bytes, padded with zeros (ASCII, and never part of a marker).
  alignas(16) char tail[64] = {};
  std::memcpy(tail, p + i, n - i);
  for (std::size_t j = 0; i + j < n; j += 16) step(tail + j, tail + j + 6, i + j);
  error = _mm_or_si128(error, previous_incomplete);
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

PieceScan scan_piece(std::string_view piece) {
#if defined(ORBE_SCAN_SSSE3)
  if (has_ssse3()) return scan_ssse3(piece);
#endif
  return scan_portable(piece);
}
