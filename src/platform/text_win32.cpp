// Written by hand rather than with MultiByteToWideChar/WideCharToMultiByte, so that the repair of
// ill-formed text is the same on every Windows version and under Wine.
#include "platform/text_win32.h"

#include "platform/utf8.h"

namespace orbe {

namespace platform {
namespace {

static_assert(sizeof(wchar_t) == 2, "Win32 text is UTF-16");

// Converts, replacing unpaired surrogates; false when there was one.
bool convert_wide(std::wstring_view text, std::string& out) {
  bool clean = true;
  out.reserve(text.size() * 3 / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(text[i]);
    char32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<char16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacementCharacter;
      clean = false;
    }
    append_utf8(out, cp);
  }
  return clean;
}

}  // namespace

std::wstring utf8_to_wide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = decode_utf8(text, i);
    i += d.length;
    if (d.code_point >= 0x10000) {
      const char32_t v = d.code_point - 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(d.code_point));
    }
  }
  return out;
}

std::string wide_to_utf8(std::wstring_view text) {
  std::string out;
  convert_wide(text, out);
  return out;
}

std::optional<std::string> wide_to_utf8_strict(std::wstring_view text) {
  std::string out;
  if (!convert_wide(text, out)) return std::nullopt;
  return out;
}

}  // namespace platform

}  // namespace orbe
