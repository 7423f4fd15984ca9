#include "ui/fonts.h"

#include <cstdlib>
#include <optional>
#include <system_error>

#include "imgui.h"
#include "platform/folders.h"
#include "text/bidi.h"
#include "ui/assets.h"
#include "ui/colour_font.h"
#include "ui/style.h"

namespace orbe {

namespace {

void add_embedded(std::span<const unsigned char> data, bool merge, const ImWchar* exclude = nullptr) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes live in the program image
  config.MergeMode = merge;
  config.GlyphExcludeRanges = exclude;
  ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()), static_cast<int>(data.size()),
                                             kTextBody, &config);
}

}  // namespace

std::vector<std::filesystem::path> system_fallback_fonts() {
  std::vector<std::filesystem::path> candidates;
#ifdef _WIN32
  const auto folder = platform::system_fonts_folder();
  if (!folder) return {};
  for (const char* name : {"seguisym.ttf", "msyh.ttc", "malgun.ttf", "Nirmala.ttf", "Nirmala.ttc", "leelawui.ttf",
                           "meiryo.ttc", "simsun.ttc"})
    candidates.push_back(*folder / name);
#else
  for (const char* name : {
           "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
           "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
           "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
           "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
           "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
           "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
           "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
           "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
       })
    candidates.push_back(name);
#endif
  std::vector<std::filesystem::path> found;
  for (auto& path : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) found.push_back(path);
  }
  return found;
}

void setup_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  // With a colour emoji font, the interface's icons that DejaVu Sans also draws (⚡ ✏) come from
  // it too. The atlas copies the ranges.
  const std::optional<std::filesystem::path> colour = colour_emoji_font();
  const ImWchar colour_first[] = {0x26A1, 0x26A1, 0x270F, 0x270F, 0};
  add_embedded(asset_font_text(), false, colour ? colour_first : nullptr);
  if (colour) {
    // Dropped by the atlas when FreeType finds no colour glyphs in it; Symbola then draws them.
    ImFontConfig config;
    config.MergeMode = true;
    config.FontLoader = colour_font_loader();
    io.Fonts->AddFontFromFileTTF(platform::path_to_text(*colour).c_str(), kTextBody, &config);
  }
  add_embedded(asset_font_symbols(), true);
  // Other scripts: the atlas rasterises glyphs on first use, so these only cost the file read.
  for (const auto& path : system_fallback_fonts()) {
    ImFontConfig config;
    config.MergeMode = true;
    io.Fonts->AddFontFromFileTTF(platform::path_to_text(path).c_str(), kTextBody, &config);
  }
  // Arabic joined forms that none of these fonts has are drawn as the plain letter instead.
  text::set_drawable_forms(
      [](char32_t c) { return ImGui::GetIO().Fonts->Fonts[0]->IsGlyphInFont(static_cast<ImWchar>(c)); });
}

}  // namespace orbe
