#pragma once
// Text rules of the playlist sources: UTF-8 checks, Unicode white-space trimming, the web-address
// scheme test and percent-encoding.
#include <string>
#include <string_view>

namespace sources {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text without leading and trailing characters of the Unicode White_Space property. Bytes that
// do not form UTF-8 are never taken for white space.
std::string_view trim_white_space(std::string_view text);

// True when the text begins with "http://" or "https://" (lowercase, byte for byte).
bool has_web_scheme(std::string_view text);

// Every byte except A-Z a-z 0-9 - . _ ~ as %XX with upper-case hex digits.
std::string percent_encode(std::string_view text);

}  // namespace sources
