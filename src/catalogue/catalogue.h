#pragma once
// The catalogue: loading a playlist file into items, classification, filtering and categories.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/app.h"

// Reads the file, replaces the catalogue and reports in status_text. `source_url` is the address
// the file was downloaded from, when it was (HLS items then play from that address).
void load_playlist_file(PlayerApp& app, const std::filesystem::path& path,
                        const std::optional<std::string>& source_url = std::nullopt);

// Kind and category of an entry, from its group title.
std::pair<MediaKind, std::string> classify_group(std::string_view group);

void rebuild_categories(PlayerApp& app);
void rebuild_filter(PlayerApp& app);
void select_kind(PlayerApp& app, MediaKind kind);
void select_category(PlayerApp& app, std::string category);

// The lists the index gives for the current kind, category and `search_text`, found by a plain
// scan of the items: the rebuilds use them when a list is too large for the index, and the index
// is checked against them.
std::vector<CategoryCount> scan_categories(const Catalogue& catalogue);
std::vector<std::uint32_t> scan_filter(const Catalogue& catalogue, std::string_view search_text);

// Empties items, the derived lists and the three counts, as a failed load does.
void clear_catalogue(PlayerApp& app);
