#pragma once
// UTF-8 checks and repairs shared by the path and environment helpers of every platform.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One decoded code point and the number of bytes it took. An ill-formed sequence decodes as
// U+FFFD over its maximal subpart (the longest prefix that could have begun a well-formed
// sequence, at least one byte), so that "\xE2\x82" followed by "A" gives U+FFFD then 'A'.
struct DecodedCodePoint {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};
DecodedCodePoint decode_utf8(std::string_view text, std::size_t offset);

bool is_valid_utf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string repair_utf8(std::string_view text);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace platform
