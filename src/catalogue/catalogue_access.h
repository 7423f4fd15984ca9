/*
 * Hands out references straight to a Catalogue's members, so writing one leaves the others as they
 * were, and the caller must rebuild the filtered list and categories after changing what they
 * derive from.
 */
#pragma once
// The one way to write a Catalogue: used by the catalogue's own functions only.
#include "state/catalogue.h"

namespace orbe {

struct CatalogueAccess {
  static MediaItems& items(Catalogue& c) { return c.items_; }
  static CatalogueStore& store(Catalogue& c) { return c.store_; }
  // Lets functions that take a const Catalogue read the store.
  static const CatalogueStore& store(const Catalogue& c) { return c.store_; }
  static std::vector<std::uint32_t>& filtered(Catalogue& c) { return c.filtered_; }
  static std::vector<CategoryCount>& categories(Catalogue& c) { return c.categories_; }
  static MediaKind& kind(Catalogue& c) { return c.kind_; }
  static std::string& category(Catalogue& c) { return c.category_; }
  static std::size_t& channel_count(Catalogue& c) { return c.channel_count_; }
  static std::size_t& movie_count(Catalogue& c) { return c.movie_count_; }
  static std::size_t& series_count(Catalogue& c) { return c.series_count_; }
};

}  // namespace orbe
