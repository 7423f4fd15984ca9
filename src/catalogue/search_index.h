#pragma once
// The search index of one kind: the lower-cased names of its items, built on the first search
// that needs them, and the scan that finds a query in them, both spread over several threads.
#include <cstdint>
#include <string_view>
#include <vector>

#include "state/catalogue_store.h"
#include "state/media.h"

namespace orbe {

// Builds k.chunks and k.name_ends from the names of k.items, unless they are built already.
void build_search_names(KindIndex& k, const MediaItems& items);

// What a search lists besides the name matches: `selected` is the one category listed (UINT32_MAX
// for all of them), `category_hit[id]` tells whether category id contains the query, in which
// case all its items are listed.
struct SearchScope {
  std::uint32_t selected = UINT32_MAX;
  const std::vector<char>* category_hit = nullptr;  // null when no category contains the query
  const std::vector<std::uint32_t>* item_category = nullptr;
};

// Appends to `out`, in item order, the items of k whose lower-cased name contains `query` (which
// holds no line feed) or whose category is a hit, within the scope. Needs build_search_names.
void search_names(const KindIndex& k, std::string_view query, const SearchScope& scope,
                  std::vector<std::uint32_t>& out);

}  // namespace orbe
