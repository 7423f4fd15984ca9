#include "ui/colour_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

#include "imgui.h"
#include "platform/folders.h"
#include "ui/imgui_access.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace orbe {

namespace {

// Emoji drawn a little below the strike's full size, so that they stand as high as the text's
// capitals and digits rather than above them.
constexpr float kEmojiScale = 0.9f;

struct ColourFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int strike = -1;  // the fixed size used, for bitmap fonts; -1 for scalable ones
};

void close_face(ColourFace* f) {
  if (f->face != nullptr) FT_Done_Face(f->face);
  if (f->library != nullptr) FT_Done_FreeType(f->library);
  IM_DELETE(f);
}

// Opens the face and checks it has colour glyphs; nullptr when it has none.
ColourFace* open_face(const void* data, int size, int index) {
  auto* f = IM_NEW(ColourFace)();
  if (FT_Init_FreeType(&f->library) != 0 ||
      FT_New_Memory_Face(f->library, static_cast<const FT_Byte*>(data), size, index, &f->face) != 0 ||
      !FT_HAS_COLOR(f->face)) {
    close_face(f);
    return nullptr;
  }
  if (!FT_IS_SCALABLE(f->face)) {
    if (f->face->num_fixed_sizes <= 0) {
      close_face(f);
      return nullptr;
    }
    // The largest strike: scaling down keeps the detail.
    f->strike = 0;
    for (int i = 1; i < f->face->num_fixed_sizes; ++i)
      if (f->face->available_sizes[i].y_ppem > f->face->available_sizes[f->strike].y_ppem) f->strike = i;
  }
  return f;
}

bool src_init(ImFontConfig* src) {
  ColourFace* f = open_face(src->FontData, src->FontDataSize, src->FontNo);
  if (f == nullptr) return false;
  src->FontLoaderData = f;
  return true;
}

void src_destroy(ImFontConfig* src) {
  if (src->FontLoaderData != nullptr) close_face(static_cast<ColourFace*>(src->FontLoaderData));
  src->FontLoaderData = nullptr;
}

bool src_contains(ImFontConfig* src, ImWchar codepoint) {
  const auto* f = static_cast<const ColourFace*>(src->FontLoaderData);
  return FT_Get_Char_Index(f->face, codepoint) != 0;
}

bool baked_init(ImFontConfig* src, ImFontBaked* baked) {
  if (!src->MergeMode) {  // only as a merged source in practice; metrics of a plain em box otherwise
    baked->Ascent = std::ceil(baked->Size * 0.8f);
    baked->Descent = -std::ceil(baked->Size * 0.2f);
  }
  return true;
}

// FreeType's BGRA is premultiplied; the atlas wants straight RGBA. Downscales by averaging the
// source pixels each target pixel covers (premultiplied, so edges do not darken).
void to_rgba(const FT_Bitmap& bitmap, int w, int h, std::vector<std::uint32_t>& out) {
  const int bw = static_cast<int>(bitmap.width);
  const int bh = static_cast<int>(bitmap.rows);
  out.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    const int y0 = y * bh / h;
    const int y1 = std::max(y0 + 1, (y + 1) * bh / h);
    for (int x = 0; x < w; ++x) {
      const int x0 = x * bw / w;
      const int x1 = std::max(x0 + 1, (x + 1) * bw / w);
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(sy) * bitmap.pitch;
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c];
      }
      const auto n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      const std::uint32_t b = sum[0] / n, g = sum[1] / n, r = sum[2] / n, a = sum[3] / n;
      auto straight = [a](std::uint32_t v) { return a == 0 ? 0u : std::min(255u, (v * 255u + a / 2) / a); };
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          IM_COL32(straight(r), straight(g), straight(b), a);
    }
  }
}

bool baked_load_glyph(ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, ImWchar codepoint,
                      ImFontGlyph* out_glyph, float* out_advance_x) {
  auto* f = static_cast<ColourFace*>(src->FontLoaderData);
  const FT_UInt index = FT_Get_Char_Index(f->face, codepoint);
  if (index == 0) return false;

  float size = baked->Size;
  if (src->MergeMode && src->SizePixels != 0.0f) size *= src->SizePixels / baked->ContainerFont->Sources[0]->SizePixels;
  const float density = src->RasterizerDensity * baked->RasterizerDensity;
  const float pixels = size * density * kEmojiScale;  // the em in physical pixels

  float scale = 1.0f;
  if (f->strike >= 0) {
    if (FT_Select_Size(f->face, f->strike) != 0) return false;
    scale = pixels / static_cast<float>(f->face->size->metrics.y_ppem);
  } else if (FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(std::max(1.0f, std::round(pixels)))) != 0) {
    return false;
  }
  if (FT_Load_Glyph(f->face, index, FT_LOAD_COLOR) != 0) return false;
  FT_GlyphSlot slot = f->face->glyph;
  const float advance = static_cast<float>(slot->advance.x) / 64.0f * scale / density;
  if (out_advance_x != nullptr) {
    *out_advance_x = advance;
    return true;
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) return false;  // a glyph without colour: another source draws it

  out_glyph->Codepoint = codepoint;
  out_glyph->AdvanceX = advance;
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(bitmap.width) * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(bitmap.rows) * scale)));
  if (bitmap.width == 0 || bitmap.rows == 0) return true;

  static std::vector<std::uint32_t> pixels_rgba;  // the atlas is built on the GUI thread only
  to_rgba(bitmap, w, h, pixels_rgba);

  // Placed on the text's baseline as FreeType places it, centred in its advance.
  const float left = (static_cast<float>(slot->bitmap_left) * scale) / density;
  const float top = baked->Ascent - (static_cast<float>(slot->bitmap_top) * scale) / density;
  out_glyph->X0 = left;
  out_glyph->Y0 = top;
  out_glyph->X1 = left + static_cast<float>(w) / density;
  out_glyph->Y1 = top + static_cast<float>(h) / density;
  out_glyph->Visible = true;
  out_glyph->Colored = true;
  static_assert(sizeof(std::uint32_t) == sizeof(unsigned int));
  return set_glyph_pixels(atlas, src, baked, out_glyph, w, h,
                          reinterpret_cast<const unsigned int*>(pixels_rgba.data()));
}

}  // namespace

const ImFontLoader* colour_font_loader() {
  FontSourceFunctions functions;
  functions.name = "colour emoji (FreeType)";
  functions.init = src_init;
  functions.destroy = src_destroy;
  functions.contains = src_contains;
  functions.baked_init = baked_init;
  functions.load_glyph = baked_load_glyph;
  return font_loader_of(functions);
}

std::optional<std::filesystem::path> colour_emoji_font() {
  std::vector<std::filesystem::path> candidates;
#ifdef _WIN32
  if (const auto folder = platform::system_fonts_folder()) candidates.push_back(*folder / "seguiemj.ttf");
#else
  candidates = {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "/usr/share/fonts/noto/NotoColorEmoji.ttf"};
#endif
  for (const auto& path : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return std::nullopt;
}

}  // namespace orbe
