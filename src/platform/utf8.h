#pragma once
// The program's one scalar UTF-8 decoder, with the checks and repairs the path and environment
// helpers of every platform share. The text layer's rules (text/unicode_text.h) decode with it too;
// it is inline because they call it in their inner loops.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbe {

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
inline DecodedCodePoint decode_utf8(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[offset + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};

  // The well-formed byte sequences of the Unicode standard: the lead byte fixes the length and
  // the range allowed for the second byte; later bytes are plain continuation bytes.
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) second_min = 0xA0;  // no overlong forms
    if (lead == 0xED) second_max = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) second_min = 0x90;  // no overlong forms
    if (lead == 0xF4) second_max = 0x8F;  // nothing above U+10FFFF
  } else {
    return {kReplacementCharacter, 1, false};
  }

  for (std::size_t k = 1; k < length; ++k) {
    if (offset + k >= text.size()) return {kReplacementCharacter, k, false};
    const unsigned char c = byte(k);
    const unsigned char low = k == 1 ? second_min : 0x80;
    const unsigned char high = k == 1 ? second_max : 0xBF;
    if (c < low || c > high) return {kReplacementCharacter, k, false};
    value = (value << 6) | (c & 0x3Fu);
  }
  return {value, length, true};
}

bool is_valid_utf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string repair_utf8(std::string_view text);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace platform

}  // namespace orbe
