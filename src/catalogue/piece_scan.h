#pragma once
// What the loader learns from every byte of a piece of text before parsing it, in one pass:
// whether it is valid UTF-8, whether it holds the HLS markers, and where its line feeds and
// double quotes are.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orbe {

struct PieceScan {
  bool valid_utf8 = true;
  bool media_marker = false;                              // "#EXT-X-TARGETDURATION" or "#EXT-X-PLAYLIST-TYPE" occurs
  std::size_t first_stream_inf = std::string_view::npos;  // position of the first "#EXT-X-STREAM-INF"
};

// Where the line feeds and the double quotes of a piece are: bit (i % 64) of word i / 64 is set
// for a mark at byte i. Reused from piece to piece.
struct PieceMarks {
  std::vector<std::uint64_t> line_feeds;
  std::vector<std::uint64_t> quotes;
};

PieceScan scan_piece(std::string_view piece, PieceMarks& marks);

// The same with a given instruction set (the best one the processor has is used by scan_piece);
// the tests compare them.
enum class ScanLevel { Portable, Ssse3, Avx2 };
std::vector<ScanLevel> available_scan_levels();
PieceScan scan_piece_with(ScanLevel level, std::string_view piece, PieceMarks& marks);

// The first mark at or after `from` and before `to`, or `to` when there is none.
inline std::size_t next_mark(const std::vector<std::uint64_t>& bits, std::size_t from, std::size_t to) {
  if (from >= to) return to;
  std::size_t w = from >> 6;
  std::uint64_t word = bits[w] & (~std::uint64_t{0} << (from & 63));
  const std::size_t last = (to - 1) >> 6;
  while (word == 0) {
    if (++w > last) return to;
    word = bits[w];
  }
  const std::size_t at = (w << 6) + static_cast<std::size_t>(__builtin_ctzll(word));
  return at < to ? at : to;
}

}  // namespace orbe
