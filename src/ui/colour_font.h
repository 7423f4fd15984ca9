#pragma once
// Colour emoji for Dear ImGui's atlas: a font loader, for one merged font source, that draws a
// colour font's glyphs through FreeType. It handles the two kinds platforms ship: bitmap strikes
// (Noto Color Emoji's CBDT, one strike of 109 pixels, scaled here to the text size) and layered
// vector glyphs (Segoe UI Emoji's COLR, rendered at the size itself). Dear ImGui's own FreeType
// loader asks FreeType for the exact text size, which a font with only fixed strikes refuses, so
// its emoji come out blank; this loader selects the strike instead.
#include <filesystem>
#include <optional>

struct ImFontLoader;

namespace orbe {

// The loader to set as ImFontConfig::FontLoader of the colour font's source. Its set-up fails
// (and the atlas drops the source) when FreeType finds no colour glyphs in the file.
const ImFontLoader* colour_font_loader();

// The platform's colour emoji font, when it is installed (Windows: Segoe UI Emoji; Linux: Noto
// Color Emoji).
std::optional<std::filesystem::path> colour_emoji_font();

}  // namespace orbe
