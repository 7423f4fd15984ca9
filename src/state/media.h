#pragma once
// The catalogue's records: one playable entry and its kind.
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orbe {

enum class MediaKind : std::uint8_t { Channel = 0, Movie = 1, Series = 2 };

// One entry of the loaded playlist, in 24 bytes: lists of millions of entries keep one of these
// each. The name and the address lie one after the other in the catalogue's own text storage
// (CatalogueStore in PlayerApp), which lives exactly as long as the item list it was built with;
// the group title and the category are the catalogue's (Catalogue::group_of, category_of).
// A plain record: `MediaItem{}` is all zero, a default-initialised one is not initialised at all.
struct MediaItem {
  const char* text;  // the name, then the address
  std::uint32_t name_size;
  std::uint32_t url_size;
  std::uint32_t group;  // id of the group title in the catalogue
  MediaKind kind;

  std::string_view name() const { return {text, name_size}; }
  std::string_view url() const { return {text + name_size, url_size}; }
};

static_assert(sizeof(MediaItem) <= 24);
static_assert(std::is_trivially_default_constructible_v<MediaItem>);

// The allocator of lists of plain records that are written right after they grow: growing leaves
// the new elements uninitialised, so that the memory is first touched where they are written (by
// several threads at once, for the loader) instead of being zeroed beforehand on one.
template <class T>
struct GrowUninitialised : std::allocator<T> {
  GrowUninitialised() noexcept = default;
  template <class U>
  GrowUninitialised(const GrowUninitialised<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    std::construct_at(p, std::forward<Args>(args)...);
  }
};

using MediaItems = std::vector<MediaItem, GrowUninitialised<MediaItem>>;

}  // namespace orbe
