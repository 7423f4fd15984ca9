#pragma once
// The catalogue loader's entries for entries that are not read from a file.

// For text that is already in memory (tests and the fuzz target):
// the same steps as load_playlist_file after the read, `path` standing for the file the text
// came from (for names, messages and the single-file item).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app.h"

namespace orbe {

void load_playlist_text(PlayerApp& app, const std::filesystem::path& path, std::string_view text,
                        const std::optional<std::string>& source_url = std::nullopt);

// A large file is parsed in pieces on several threads: read `batch` bytes at a time, each batch
// cut into pieces at lines where the state carried over from earlier lines cannot matter, the
// pieces parsed at once and joined in order, with the single-piece result. Files below `from`
// bytes are read in one piece. Tests make both small, to cut small files everywhere.
struct PieceSizes {
  std::size_t from = std::size_t{8} << 20;
  std::size_t batch = std::size_t{8} << 20;
};
PieceSizes& piece_sizes();

// load_playlist_text with the text parsed in pieces: one starts at the first line at or after each
// of `cuts` where a piece may start (the tests of the cut rules).
void load_playlist_text_in_pieces(PlayerApp& app, const std::filesystem::path& path, std::string_view text,
                                  const std::vector<std::size_t>& cuts,
                                  const std::optional<std::string>& source_url = std::nullopt);

// One entry given as plain texts, as a playlist line pair would give them.
struct PlaylistRecord {
  std::string name;
  std::string group;  // the group title, classified as a load classifies it
  std::string url;
};

// Builds the catalogue from entries in order, with the same classification, storage and index as a
// load (for tests, benchmarks and tools that need a catalogue of a given shape). Empty names stay
// empty; `path` names the list in the status text.
void load_playlist_records(PlayerApp& app, const std::vector<PlaylistRecord>& records,
                           const std::filesystem::path& path = "lista.m3u");

}  // namespace orbe
