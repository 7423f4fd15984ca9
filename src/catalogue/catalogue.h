#pragma once
// The catalogue: loading a playlist file into items, classification, filtering and categories.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/operations.h"
#include "state/app.h"

namespace orbe {

// Reads the file, replaces the catalogue and reports in status_text. `source_url` is the address
// the file was downloaded from, when it was (HLS items then play from that address).
void load_playlist_file(PlayerApp& app, const std::filesystem::path& path,
                        const std::optional<std::string>& source_url = std::nullopt);

// Kind and category of an entry, from its group title.
std::pair<MediaKind, std::string> classify_group(std::string_view group);

// The operations of operations.h on app.catalogue, with app.search_text (the load above also reads
// app.now and reports in app.status_text).
void rebuild_categories(PlayerApp& app);
void rebuild_filter(PlayerApp& app);
void select_kind(PlayerApp& app, MediaKind kind);
void select_category(PlayerApp& app, std::string category);
void prepare_search(PlayerApp& app);

// Empties items, the derived lists and the three counts, as a failed load does.
void clear_catalogue(PlayerApp& app);

// After the items were replaced (any load, a failed one too): forgets the highlighted and the
// playing entry's places in the old items and has the list start at its first row.
void list_replaced(PlayerApp& app);

}  // namespace orbe
