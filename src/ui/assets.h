/*
 * Turns pairs of linker symbols, one at an asset's first byte and one just past its last, into
 * read-only spans without copying. The bytes belong to the program image, so a span stays valid
 * for the whole run and is never freed.
 */
#pragma once
// Binary assets linked into the program (see embedded_assets.S.in).
#include <cstddef>
#include <span>

namespace orbe {

extern "C" {
extern const unsigned char orbe_asset_icon_png[];
extern const unsigned char orbe_asset_icon_png_end[];
extern const unsigned char orbe_asset_font_text[];
extern const unsigned char orbe_asset_font_text_end[];
extern const unsigned char orbe_asset_font_symbols[];
extern const unsigned char orbe_asset_font_symbols_end[];
}

inline std::span<const unsigned char> asset_icon_png() {
  // The arrays have no known bound, so sizeof cannot give the length.
  return {orbe_asset_icon_png, static_cast<std::size_t>(orbe_asset_icon_png_end - orbe_asset_icon_png)};
}
inline std::span<const unsigned char> asset_font_text() {
  return {orbe_asset_font_text, static_cast<std::size_t>(orbe_asset_font_text_end - orbe_asset_font_text)};
}
inline std::span<const unsigned char> asset_font_symbols() {
  return {orbe_asset_font_symbols, static_cast<std::size_t>(orbe_asset_font_symbols_end - orbe_asset_font_symbols)};
}

}  // namespace orbe
