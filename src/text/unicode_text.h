#pragma once
// UTF-8 text rules of the program (the catalogue, the sources): validity, White_Space trimming,
// full default lower-casing and a fast substring search. Code points are decoded with the platform
// layer's decoder (platform/utf8.h); the tables come from the Unicode Character Database at build
// time (tools/unicode/gen_unicode_tables.py), so Windows and Linux behave the same.
#include <cstddef>
#include <string>
#include <string_view>

namespace orbe {

namespace unicode {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Whether a code point has the White_Space property.
bool is_white_space(char32_t cp);

// The text without leading and trailing White_Space characters.
std::string_view trim(std::string_view text);

// Full default lower-case mapping: SpecialCasing's unconditional mappings (U+0130 becomes i and
// U+0307) and the Final_Sigma rule included; no language-specific rules. Bytes that are not
// well-formed UTF-8 are copied as they are.
std::string to_lower(std::string_view text);

// Room that lower_into needs for a text of `size` bytes: lower-casing never grows a text by more
// than half (the generator checks this against the tables).
constexpr std::size_t lower_capacity(std::size_t size) { return size + size / 2 + 1; }

// Writes the lower-case form of `text` to `out` (lower_capacity(text.size()) bytes available) and
// returns its length.
std::size_t lower_into(std::string_view text, char* out);

// Position of the first occurrence of `needle` in `haystack` at or after `from`, or npos. An empty
// needle is found at `from`.
std::size_t find(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// Position of the last `byte` in `text`, or npos.
std::size_t rfind_byte(std::string_view text, char byte);

}  // namespace unicode

}  // namespace orbe
