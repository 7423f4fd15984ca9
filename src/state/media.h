#pragma once
// The catalogue's records: one playable entry and its kind.
#include <cstdint>
#include <string_view>

namespace orbe {

enum class MediaKind : std::uint8_t { Channel = 0, Movie = 1, Series = 2 };

// One entry of the loaded playlist. The texts are views into the catalogue's own text storage
// (CatalogueStore in PlayerApp), which lives exactly as long as the item list it was built with.
struct MediaItem {
  std::string_view name;
  std::string_view group;
  std::string_view category;
  std::string_view url;
  MediaKind kind = MediaKind::Channel;
};

}  // namespace orbe
