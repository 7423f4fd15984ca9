#pragma once
// The catalogue's records: one playable entry and its kind.
#include <cstdint>
#include <string_view>

namespace orbe {

enum class MediaKind : std::uint8_t { Channel = 0, Movie = 1, Series = 2 };

// One entry of the loaded playlist, in 24 bytes: lists of millions of entries keep one of these
// each. The name and the address lie one after the other in the catalogue's own text storage
// (CatalogueStore in PlayerApp), which lives exactly as long as the item list it was built with;
// the group title and the category are the catalogue's (Catalogue::group_of, category_of).
struct MediaItem {
  const char* text = nullptr;  // the name, then the address
  std::uint32_t name_size = 0;
  std::uint32_t url_size = 0;
  std::uint32_t group = 0;  // id of the group title in the catalogue
  MediaKind kind = MediaKind::Channel;

  std::string_view name() const { return {text, name_size}; }
  std::string_view url() const { return {text + name_size, url_size}; }
};

static_assert(sizeof(MediaItem) <= 24);

}  // namespace orbe
