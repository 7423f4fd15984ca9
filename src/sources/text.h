#pragma once
// Text rules of the playlist sources: the web-address scheme test and percent-encoding. UTF-8
// checks and White_Space trimming are the catalogue's (text/unicode_text.h), so every part of
// the program trims and validates text by the same generated tables.
#include <string>
#include <string_view>

namespace orbe {

namespace sources {

// True when the text begins with "http://" or "https://" (lowercase, byte for byte).
bool has_web_scheme(std::string_view text);

// Every byte except A-Z a-z 0-9 - . _ ~ as %XX with upper-case hex digits.
std::string percent_encode(std::string_view text);

}  // namespace sources

}  // namespace orbe
