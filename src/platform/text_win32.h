#pragma once
// UTF-8 (our text everywhere) <-> UTF-16 (every Win32 "W" function), without the code page.
#include <optional>
#include <string>
#include <string_view>

namespace orbe {

namespace platform {

// Ill-formed UTF-8 becomes U+FFFD.
std::wstring utf8_to_wide(std::string_view text);

// Unpaired surrogates (possible in Windows file names and variables) become U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

// Nothing when the text holds an unpaired surrogate, that is when it is not valid Unicode.
std::optional<std::string> wide_to_utf8_strict(std::wstring_view text);

}  // namespace platform

}  // namespace orbe
