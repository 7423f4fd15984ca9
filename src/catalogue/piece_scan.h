#pragma once
// The checks the loader makes over every byte of the text before parsing a piece of it:
// UTF-8 validity and the HLS markers, in one pass.
#include <cstddef>
#include <string_view>

struct PieceScan {
  bool valid_utf8 = true;
  bool media_marker = false;  // "#EXT-X-TARGETDURATION" or "#EXT-X-PLAYLIST-TYPE" occurs
  std::size_t first_stream_inf = std::string_view::npos;  // position of the first "#EXT-X-STREAM-INF"
};

PieceScan scan_piece(std::string_view piece);
