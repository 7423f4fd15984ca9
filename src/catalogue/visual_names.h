#pragma once
// The visual forms of the catalogue's names and categories in right-to-left scripts (the table is
// the plain record VisualTexts in the catalogue's store; text/bidi makes the forms). Categories
// are shaped while the catalogue is built; names are only marked then and each is shaped the
// first time it is drawn, so a list of millions of Arabic names loads as fast as any other.
#include <cstdint>
#include <string_view>

#include "state/catalogue.h"

namespace orbe {

// While building: marks item `item` when its name has right-to-left characters (items in
// ascending order; `name` in the catalogue's own text storage).
void add_item_visual(VisualTexts& table, std::uint32_t item, std::string_view name);
// While building: adds the visual form of `logical` when it has right-to-left characters.
// `lasting` says that its bytes outlive the table; otherwise the key is copied.
void add_visual(VisualTexts& table, std::string_view logical, bool lasting);

// The text to draw for item `item` whose name is `name`, shaped now if this is its first time.
std::string_view shown_item(const VisualTexts& table, std::uint32_t item, std::string_view name);
// The text to draw for `logical`: its visual form when the table has one, else `logical` itself.
std::string_view shown(const VisualTexts& table, std::string_view logical);

// What to draw for the catalogue's item `index` (its name) and for one of its category texts.
inline std::string_view shown_name(const Catalogue& catalogue, std::size_t index) {
  return shown_item(catalogue.visual(), static_cast<std::uint32_t>(index), catalogue.items()[index].name());
}
inline std::string_view shown_category(const Catalogue& catalogue, std::string_view text) {
  return shown(catalogue.visual(), text);
}

}  // namespace orbe
