#pragma once
// The catalogue loader's entries for entries that are not read from a file.

// For text that is already in memory (tests and the fuzz target):
// the same steps as load_playlist_file after the read, `path` standing for the file the text
// came from (for names, messages and the single-file item).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app.h"

namespace orbe {

void load_playlist_text(PlayerApp& app, const std::filesystem::path& path, std::string_view text,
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
