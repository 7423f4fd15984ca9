/*
 * Scans one piece of playlist text for the facts the parser needs first: UTF-8 validity, HLS
 * markers, and bit masks of line feeds and double quotes. scan_piece picks the best instruction
 * set once per process and hands the piece to a portable, SSSE3 or AVX2 scan. Each scan clears the
 * caller's PieceMarks before filling it. The vector scans do everything in one loop, carrying the
 * previous vector and the errors found so far in a small state struct, then run the last bytes
 * through the same step from a zero-padded buffer. Marker places found by the vectors are only
 * candidates, confirmed against the text itself.
 */
#include "catalogue/piece_scan.h"

#include <cstring>

#include "text/unicode_text.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORBE_SCAN_X86 1
#endif

namespace orbe {

namespace {

constexpr std::string_view kMarker = "#EXT-X-";

// Classifies the marker at `at` (the text there begins with "#EXT-X-").
void note_marker(std::string_view piece, std::size_t at, PieceScan& scan) {
  // The marker has matched in full here, so the start is at most the piece's size and substr
  // cannot throw; the shorter comparisons below clamp at the end of the piece.
  const std::string_view rest = piece.substr(at + kMarker.size());
  if (rest.substr(0, 14) == "TARGETDURATION" || rest.substr(0, 13) == "PLAYLIST-TYPE") scan.media_marker = true;
  // Places arrive in ascending order, so the first one kept is the lowest. The name must follow
  // the marker directly: "#EXT-X-I-FRAME-STREAM-INF" does not count.
  if (scan.first_stream_inf == std::string_view::npos && rest.substr(0, 10) == "STREAM-INF") scan.first_stream_inf = at;
}

// Candidate places (bit k for byte position + k) where "#EXT-X-" may begin.
void note_markers(std::string_view piece, std::uint64_t candidates, std::size_t position, PieceScan& scan) {
  while (candidates != 0) {
    const std::size_t at = position + static_cast<std::size_t>(__builtin_ctzll(candidates));
    // Clears the lowest set bit, so 0b10100 yields k = 2 and then k = 4.
    candidates &= candidates - 1;
    // A candidate has only '#' and, six bytes on, '-' in common with the marker, so the whole
    // marker is compared. The comparison reads the piece, not the padded tail, and fails when the
    // marker is cut off by the end.
    if (piece.substr(at, kMarker.size()) == kMarker) note_marker(piece, at, scan);
  }
}

// Zeroes as well as sizes the masks, which matters because the portable scan only ORs bits in. 100
// bytes give 3 words where 2 would hold the bits, so whole-vector stores at the end stay inside.
void reset_marks(std::size_t size, PieceMarks& marks) {
  marks.line_feeds.assign(size / 64 + 2, 0);
  marks.quotes.assign(size / 64 + 2, 0);
}

PieceScan scan_portable(std::string_view piece, PieceMarks& marks) {
  PieceScan scan;
  reset_marks(piece.size(), marks);
  for (std::size_t i = 0; i < piece.size(); ++i) {
    // Byte 70, for example, is bit 6 of word 1.
    if (piece[i] == '\n') marks.line_feeds[i >> 6] |= std::uint64_t{1} << (i & 63);
    if (piece[i] == '"') marks.quotes[i >> 6] |= std::uint64_t{1} << (i & 63);
  }
  scan.valid_utf8 = unicode::is_valid_utf8(piece);
  // The marker fields keep their defaults for invalid text, while the vector scans may have filled
  // them in, so they are comparable between levels only when valid_utf8 is true.
  if (!scan.valid_utf8) return scan;
  // Stops at the first media marker, so a STREAM-INF after it is not recorded here; the vector
  // scans do record it.
  for (std::size_t at = unicode::find(piece, kMarker); at != std::string_view::npos && !scan.media_marker;
       at = unicode::find(piece, kMarker, at + 1))
    note_marker(piece, at, scan);
  return scan;
}

#if defined(ORBE_SCAN_X86)

// UTF-8 validation a vector at a time after Keiser and Lemire, "Validating UTF-8 in less than one
// instruction per byte" (2021): three nibble lookups flag every malformed pair of bytes, and the
// lengths of three- and four-byte sequences are checked apart. The same loop records the line
// feeds and the double quotes, and marks '#' followed six bytes later by '-', the places where
// "#EXT-X-" may begin.
constexpr char kTooShort = 1, kTooLong = 2, kOverlong3 = 4, kTooLarge = 8, kSurrogate = 16, kOverlong2 = 32;
// The two can share a bit because both are errors of an F_ byte followed by 80 to 8F, and the low
// nibble tells them apart: F0 80 is overlong, F5 80 is too large.
constexpr char kTooLarge1000 = 64, kOverlong4 = 64;
// Not an error by itself: a continuation after a continuation is right in the third and fourth
// byte of a sequence. The step functions cancel it against the places where one is due.
constexpr char kTwoConts = static_cast<char>(128);
// Cases that do not depend on the low nibble of the first byte, so every row of kByte1Low has to
// let them through.
constexpr char kCarry = static_cast<char>(kTooShort | kTooLong | kTwoConts);
constexpr char kLarge = static_cast<char>(kCarry | kTooLarge | kTooLarge1000);
// What can be wrong when the second byte is 80 to 8F, then 90 to 9F, then A0 to BF. The ranges
// differ because E0 needs at least A0 next, F0 at least 90, ED at most 9F and F4 at most 8F.
constexpr char kConts8 = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4);
constexpr char kConts9 = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge);
constexpr char kContsAB = static_cast<char>(kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge);

// Indexed by the high nibble of the first byte of a pair, by its low nibble, and by the high
// nibble of the second byte.
alignas(16) constexpr char kByte1High[16] = {kTooLong,
                                             kTooLong,
                                             kTooLong,
                                             kTooLong,
                                             kTooLong,
                                             kTooLong,
                                             kTooLong,
                                             kTooLong,
                                             kTwoConts,
                                             kTwoConts,
                                             kTwoConts,
                                             kTwoConts,
                                             kTooShort | kOverlong2,
                                             kTooShort,
                                             kTooShort | kOverlong3 | kSurrogate,
                                             kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
// Low nibble 0 admits the overlong forms (C0, E0, F0), 1 the overlong C1, 4 the limit at F4, 5 and
// up the leads beyond it, and D the surrogates after ED.
alignas(16) constexpr char kByte1Low[16] = {static_cast<char>(kCarry | kOverlong3 | kOverlong2 | kOverlong4),
                                            static_cast<char>(kCarry | kOverlong2),
                                            kCarry,
                                            kCarry,
                                            static_cast<char>(kCarry | kTooLarge),
                                            kLarge,
                                            kLarge,
                                            kLarge,
                                            kLarge,
                                            kLarge,
                                            kLarge,
                                            kLarge,
                                            kLarge,
                                            static_cast<char>(kLarge | kSurrogate),
                                            kLarge,
                                            kLarge};
// A second byte that is ASCII or a lead can only mean that the sequence before it was too short;
// just the rows for 8 to B hold the continuation cases.
alignas(16) constexpr char kByte2High[16] = {kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                                             kTooShort, kTooShort, kConts8,   kConts9,   kContsAB,  kContsAB,
                                             kTooShort, kTooShort, kTooShort, kTooShort};
// Above these, the last bytes of a vector open a sequence that the vector does not finish.
alignas(16) constexpr char kIncompleteAbove[16] = {-1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   -1,
                                                   static_cast<char>(0xEF),
                                                   static_cast<char>(0xDF),
                                                   static_cast<char>(0xBF)};

// Lets these functions use the instructions without building the whole program for them. They may
// run only on a processor that has them, which best_level checks.
#define ORBE_SSSE3 __attribute__((target("ssse3")))
#define ORBE_AVX2 __attribute__((target("avx2")))

// ---- sixteen bytes at a time (SSSE3)

struct Scan128 {
  // The first four are constant tables. `error` only gathers bits and is tested once at the end;
  // `previous_incomplete` is non-zero when the last vector ended inside a sequence.
  __m128i byte1_high, byte1_low, byte2_high, incomplete_above;
  __m128i previous, error, previous_incomplete;
};

ORBE_SSSE3 inline __m128i load128(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// One vector at `block` (and the one six bytes further on); stores its line feeds and quotes
// (16 bits each) and returns the marker candidates.
ORBE_SSSE3 inline unsigned step128(Scan128& s, const char* block, char* feeds, char* quotes) {
  const __m128i input = load128(block);
  // Reads up to byte 21 from `block`, so the caller must have 22 readable bytes there.
  const __m128i ahead = load128(block + 6);
  const auto feed_bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(input, _mm_set1_epi8('\n'))));
  const auto quote_bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(input, _mm_set1_epi8('"'))));
  std::memcpy(feeds, &feed_bits, 2);
  std::memcpy(quotes, &quote_bits, 2);
  const auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_and_si128(_mm_cmpeq_epi8(input, _mm_set1_epi8('#')), _mm_cmpeq_epi8(ahead, _mm_set1_epi8('-')))));
  // With ASCII alone the only possible error is a sequence left open by the vector before, so the
  // table lookups are skipped.
  if (_mm_movemask_epi8(input) == 0) {
    s.error = _mm_or_si128(s.error, s.previous_incomplete);
    s.previous_incomplete = _mm_setzero_si128();
  } else {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // Each byte's predecessor: the last byte of the previous vector, then the first fifteen of
    // this one.
    const __m128i prev1 = _mm_alignr_epi8(input, s.previous, 15);
    // A bit survives only if all three lookups agree. ED A0 leaves kSurrogate, C3 A9 leaves
    // nothing, and C3 41 leaves kTooShort. The shift works on 16-bit units, so the mask removes
    // the bits that come in from the neighbouring byte.
    const __m128i cases =
        _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(s.byte1_high, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                                    _mm_shuffle_epi8(s.byte1_low, _mm_and_si128(prev1, nibble))),
                      _mm_shuffle_epi8(s.byte2_high, _mm_and_si128(_mm_srli_epi16(input, 4), nibble)));
    const __m128i prev2 = _mm_alignr_epi8(input, s.previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(input, s.previous, 13);
    // The saturating subtraction sets the top bit only for E0 and up two bytes back, or F0 and up
    // three bytes back: E2 - 60 = 82, but C3 - 60 = 63. Those are the places where a third or
    // fourth byte is due.
    const __m128i must_continue =
        _mm_and_si128(_mm_or_si128(_mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80))),
                                   _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)))),
                      _mm_set1_epi8(static_cast<char>(0x80)));
    // A due continuation and kTwoConts are the same bit and cancel, as at the last byte of E2 82
    // AC. Either one alone stays as an error: a missing byte or a surplus one.
    s.error = _mm_or_si128(s.error, _mm_xor_si128(must_continue, cases));
    // Non-zero only if the last byte is C0 or more, the one before E0 or more, or the third from
    // the end F0 or more.
    s.previous_incomplete = _mm_subs_epu8(input, s.incomplete_above);
  }
  // Needed after ASCII vectors too, since the next step looks back up to three bytes.
  s.previous = input;
  return candidates;
}

// The marks are written sixteen bits per vector into the words, which on x86 (little-endian)
// puts the bits of the vector at byte i at positions i to i + 15.
ORBE_SSSE3 PieceScan scan_ssse3(std::string_view piece, PieceMarks& marks) {
  PieceScan scan;
  reset_marks(piece.size(), marks);
  char* feeds = reinterpret_cast<char*>(marks.line_feeds.data());
  char* quotes = reinterpret_cast<char*>(marks.quotes.data());
  Scan128 s;
  s.byte1_high = load128(kByte1High);
  s.byte1_low = load128(kByte1Low);
  s.byte2_high = load128(kByte2High);
  s.incomplete_above = load128(kIncompleteAbove);
  s.previous = s.error = s.previous_incomplete = _mm_setzero_si128();
  const char* p = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  // The six extra bytes are for the look-ahead load. For n = 40 the vectors at 0 and 16 run here
  // and the last 8 bytes go to the tail.
  for (; i + 16 + 6 <= n; i += 16)
    if (const unsigned c = step128(s, p + i, feeds + i / 8, quotes + i / 8)) note_markers(piece, c, i, scan);
  // The last bytes, padded with zeros (ASCII, and never a mark).
  alignas(16) char tail[64] = {};
  // At most 21 bytes remain, so the second step at most reads up to byte 37 of the buffer. The
  // padding also exposes a sequence cut off by the end, as a zero is no continuation.
  std::memcpy(tail, p + i, n - i);
  for (std::size_t j = 0; i + j < n; j += 16)
    if (const unsigned c = step128(s, tail + j, feeds + (i + j) / 8, quotes + (i + j) / 8))
      note_markers(piece, c, i + j, scan);
  // Catches a sequence left open when the text ends exactly at the end of a vector, where no
  // padding follows it.
  const __m128i error = _mm_or_si128(s.error, s.previous_incomplete);
  scan.valid_utf8 = _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
  return scan;
}

// ---- thirty-two bytes at a time (AVX2); the same steps, with the tables in both halves

struct Scan256 {
  __m256i byte1_high, byte1_low, byte2_high, incomplete_above;
  __m256i previous, error, previous_incomplete;
};

ORBE_AVX2 inline __m256i load256(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The AVX2 shuffle looks up each 16-byte half separately, so both halves need the table.
ORBE_AVX2 inline __m256i table256(const char* table) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

ORBE_AVX2 inline std::uint32_t step256(Scan256& s, const char* block, char* feeds, char* quotes) {
  const __m256i input = load256(block);
  const __m256i ahead = load256(block + 6);
  const auto feed_bits =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(input, _mm256_set1_epi8('\n'))));
  const auto quote_bits =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(input, _mm256_set1_epi8('"'))));
  std::memcpy(feeds, &feed_bits, 4);
  std::memcpy(quotes, &quote_bits, 4);
  const auto candidates = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(
      _mm256_cmpeq_epi8(input, _mm256_set1_epi8('#')), _mm256_cmpeq_epi8(ahead, _mm256_set1_epi8('-')))));
  if (_mm256_movemask_epi8(input) == 0) {
    s.error = _mm256_or_si256(s.error, s.previous_incomplete);
    s.previous_incomplete = _mm256_setzero_si256();
  } else {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // The previous bytes across the halves: the last half of `previous`, then the first of `input`.
    const __m256i carried = _mm256_permute2x128_si256(s.previous, input, 0x21);
    // The byte shift also works within each half; without `carried`, byte 16 would get the last
    // byte of `previous` as its predecessor instead of byte 15 of `input`.
    const __m256i prev1 = _mm256_alignr_epi8(input, carried, 15);
    const __m256i cases = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(s.byte1_high, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                         _mm256_shuffle_epi8(s.byte1_low, _mm256_and_si256(prev1, nibble))),
        _mm256_shuffle_epi8(s.byte2_high, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
    const __m256i prev2 = _mm256_alignr_epi8(input, carried, 14);
    const __m256i prev3 = _mm256_alignr_epi8(input, carried, 13);
    const __m256i must_continue =
        _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80))),
                                         _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)))),
                         _mm256_set1_epi8(static_cast<char>(0x80)));
    s.error = _mm256_or_si256(s.error, _mm256_xor_si256(must_continue, cases));
    s.previous_incomplete = _mm256_subs_epu8(input, s.incomplete_above);
  }
  s.previous = input;
  return candidates;
}

ORBE_AVX2 PieceScan scan_avx2(std::string_view piece, PieceMarks& marks) {
  PieceScan scan;
  reset_marks(piece.size(), marks);
  char* feeds = reinterpret_cast<char*>(marks.line_feeds.data());
  char* quotes = reinterpret_cast<char*>(marks.quotes.data());
  Scan256 s;
  s.byte1_high = table256(kByte1High);
  s.byte1_low = table256(kByte1Low);
  s.byte2_high = table256(kByte2High);
  // Only the last three bytes of the whole vector can open an unfinished sequence.
  alignas(32) char incomplete[32];
  // Nothing exceeds FF, so the saturating subtraction leaves zero for the first sixteen bytes.
  std::memset(incomplete, -1, 16);
  std::memcpy(incomplete + 16, kIncompleteAbove, 16);
  s.incomplete_above = load256(incomplete);
  s.previous = s.error = s.previous_incomplete = _mm256_setzero_si256();
  const char* p = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  for (; i + 32 + 6 <= n; i += 32)
    if (const std::uint32_t c = step256(s, p + i, feeds + i / 8, quotes + i / 8)) note_markers(piece, c, i, scan);
  alignas(32) char tail[128] = {};
  // At most 37 bytes remain; the second step starts at 32 and reads up to byte 69, within the
  // buffer.
  std::memcpy(tail, p + i, n - i);
  for (std::size_t j = 0; i + j < n; j += 32)
    if (const std::uint32_t c = step256(s, tail + j, feeds + (i + j) / 8, quotes + (i + j) / 8))
      note_markers(piece, c, i + j, scan);
  const __m256i error = _mm256_or_si256(s.error, s.previous_incomplete);
  scan.valid_utf8 = _mm256_testz_si256(error, error) != 0;
  return scan;
}

// Determined on the first call and kept; initialisation of a local static is thread-safe, so
// pieces may be scanned on several threads at once.
ScanLevel best_level() {
  static const ScanLevel level = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return ScanLevel::Avx2;
    if (__builtin_cpu_supports("ssse3")) return ScanLevel::Ssse3;
    return ScanLevel::Portable;
  }();
  return level;
}

#else

ScanLevel best_level() { return ScanLevel::Portable; }

#endif

}  // namespace

// Relies on ScanLevel being declared from least to most capable; a processor with AVX2 is taken to
// have SSSE3 too.
std::vector<ScanLevel> available_scan_levels() {
  std::vector<ScanLevel> levels{ScanLevel::Portable};
  if (best_level() >= ScanLevel::Ssse3) levels.push_back(ScanLevel::Ssse3);
  if (best_level() >= ScanLevel::Avx2) levels.push_back(ScanLevel::Avx2);
  return levels;
}

// `level` must be one that available_scan_levels returned, because the processor is not checked
// again here. Builds for other processors use the portable scan whatever the level.
PieceScan scan_piece_with(ScanLevel level, std::string_view piece, PieceMarks& marks) {
#if defined(ORBE_SCAN_X86)
  if (level == ScanLevel::Avx2) return scan_avx2(piece, marks);
  if (level == ScanLevel::Ssse3) return scan_ssse3(piece, marks);
#endif
  (void)level;
  return scan_portable(piece, marks);
}

PieceScan scan_piece(std::string_view piece, PieceMarks& marks) { return scan_piece_with(best_level(), piece, marks); }

}  // namespace orbe
