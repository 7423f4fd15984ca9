#pragma once
// The loaded catalogue as one value: the items, the storage of their texts, the search index, the
// categories and the filtered list of the current tab. Everyone reads it; only the catalogue's own
// functions (src/catalogue, through CatalogueAccess) write it, so the index always belongs to
// exactly these items and the derived lists always follow the current kind and category.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/catalogue_store.h"
#include "state/media.h"

namespace orbe {

struct CategoryCount {
  std::string text;
  std::size_t count = 0;
  friend bool operator==(const CategoryCount&, const CategoryCount&) = default;
};

struct CatalogueAccess;  // the writer, defined in catalogue/catalogue_access.h

class Catalogue {
 public:
  const MediaItems& items() const { return items_; }
  // Indices into items() of the rows listed for the current kind, category and search.
  const std::vector<std::uint32_t>& filtered() const { return filtered_; }
  // The categories of the current kind with their item counts, in byte order of their texts.
  const std::vector<CategoryCount>& categories() const { return categories_; }
  // The group title of an item and the category it gives.
  std::string_view group_of(const MediaItem& item) const { return store_.groups[item.group].text; }
  std::string_view category_of(const MediaItem& item) const {
    return store_.category_text[store_.groups[item.group].category];
  }
  MediaKind kind() const { return kind_; }
  // The selected category; empty for all of them.
  const std::string& category() const { return category_; }
  std::size_t channel_count() const { return channel_count_; }
  std::size_t movie_count() const { return movie_count_; }
  std::size_t series_count() const { return series_count_; }
  // The visual forms of the names and categories in right-to-left scripts (text/bidi draws from it).
  const VisualTexts& visual() const { return store_.visual; }

 private:
  friend struct CatalogueAccess;

  MediaItems items_;
  CatalogueStore store_;  // the texts behind items_ and their search index
  std::vector<std::uint32_t> filtered_;
  std::vector<CategoryCount> categories_;
  MediaKind kind_ = MediaKind::Channel;
  std::string category_;
  std::size_t channel_count_ = 0;
  std::size_t movie_count_ = 0;
  std::size_t series_count_ = 0;
};

}  // namespace orbe
