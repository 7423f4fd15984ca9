#pragma once
// The catalogue's operations on the Catalogue value alone, for users that hold no application
// state (tools/orbe-catalog). The program's code calls the PlayerApp forms in catalogue.h, which
// pass the search field's text, the clock and the status line of the application state.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/catalogue.h"
#include "state/clock.h"

namespace orbe {

// Reads the file and replaces the catalogue, filtered with `search_text`; returns the status line
// that tells the outcome. `source_url` is the address the file was downloaded from, when it was
// (HLS items then play from that address).
std::string load_catalogue_file(Catalogue& catalogue, const std::filesystem::path& path,
                                const std::optional<std::string>& source_url, std::string_view search_text,
                                const ClockSource& now);

void rebuild_categories(Catalogue& catalogue);
void rebuild_filter(Catalogue& catalogue, std::string_view search_text);
void select_kind(Catalogue& catalogue, MediaKind kind, std::string_view search_text);
void select_category(Catalogue& catalogue, std::string category, std::string_view search_text);

// Builds the search names of the current kind now, if they are not built yet, so that the first
// character typed finds them ready (the search field calls it while it is being edited).
void prepare_search(Catalogue& catalogue);
// Whether the current kind's search names are built (or the list is searched without them).
bool search_prepared(const Catalogue& catalogue);

// The lists the index gives for the current kind, category and `search_text`, found by a plain
// scan of the items: the rebuilds use them when a list is too large for the index, and the index
// is checked against them.
std::vector<CategoryCount> scan_categories(const Catalogue& catalogue);
std::vector<std::uint32_t> scan_filter(const Catalogue& catalogue, std::string_view search_text);

// Empties items, the derived lists and the three counts, as a failed load does; the current kind
// and category stay.
void clear_catalogue(Catalogue& catalogue);

}  // namespace orbe
