// A small strict JSON reader: what does not parse is refused as a whole, never half-read.
#include "playback/json_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/utf8.h"
#include "text/json_text.h"

namespace orbe {

namespace {

// value() calls itself once per nesting level, so this bounds the stack a hostile or broken line
// can use. The outermost value has depth 0; a value at depth 33 refuses the whole text.
constexpr int kMaxDepth = 32;

// A cursor over the text, which is only viewed and must outlive the reader. The methods move `at`
// forward as they match. After a failure the cursor stays where it stopped, so a caller gives up
// the whole parse instead of trying another reading.
struct Reader {
  std::string_view text;
  std::size_t at = 0;

  void skip_space() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  }
  bool take(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // `at` never passes the end, so substr cannot throw, and a word cut short by the end simply
  // compares unequal. The character after the word is not looked at: in "truex" the word is taken
  // and the leftover x makes the caller refuse the text.
  bool take_word(std::string_view word) {
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  }

  std::optional<unsigned> hex4() {
    // Checked once up front, so the loop can index without a bounds test.
    if (at + 4 > text.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at++];
      // Each digit moves the earlier ones up four bits: "00e9" gives 0xE9, which is 233.
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        return std::nullopt;
    }
    return value;
  }

  // Starts on the opening quote and returns the decoded content without the quotes, leaving the
  // cursor after the closing one.
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (at < text.size()) {
      const char c = text[at++];
      // Bytes are copied one at a time, so only the finished string can be checked for whole UTF-8
      // sequences.
      if (c == '"') return platform::is_valid_utf8(out) ? std::optional<std::string>(out) : std::nullopt;
      // Raw control characters must be escaped in JSON. Without the cast, a signed char would make
      // every byte from 0x80 up negative and refuse all accented text.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at >= text.size()) return std::nullopt;
      const char e = text[at++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return std::nullopt;
          char32_t code = *unit;
          if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate must be followed by its low half.
            if (!take_word("\\u")) return std::nullopt;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            // A low half with no high half before it stands for no character.
            return std::nullopt;
          }
          platform::append_utf8(out, code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;  // the line ended inside the string
  }

  std::optional<double> number() {
    const std::size_t start = at;
    take('-');
    if (at >= text.size() || !(text[at] >= '0' && text[at] <= '9')) return std::nullopt;
    // A leading zero stands alone: of "012" only the 0 is taken, and the caller then refuses the
    // 12 that follows.
    if (text[at] == '0') {
      ++at;
    } else {
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    }
    if (take('.')) {
      const std::size_t digits = at;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
      if (at == digits) return std::nullopt;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      ++at;
      if (!take('+')) take('-');
      const std::size_t digits = at;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
      if (at == digits) return std::nullopt;
    }
    // strtod needs a terminating null, which a view into the line does not have. The checks above
    // have already fixed the extent of the number.
    const std::string copy(text.substr(start, at - start));
    const double value = std::strtod(copy.c_str(), nullptr);
    // An exponent too large, as in 1e999, turns into infinity and is refused.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  }

  std::optional<JsonValue> value(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    skip_space();
    if (at >= text.size()) return std::nullopt;
    const char c = text[at];
    if (c == '{') {
      ++at;
      JsonObject members;
      skip_space();
      if (take('}')) return JsonValue{std::move(members)};
      for (;;) {
        skip_space();
        auto name = string();
        if (!name) return std::nullopt;
        skip_space();
        if (!take(':')) return std::nullopt;
        auto member = value(depth + 1);
        if (!member) return std::nullopt;
        // When a name occurs twice, the later value replaces the earlier one.
        members.insert_or_assign(std::move(*name), std::move(*member));
        skip_space();
        if (take('}')) return JsonValue{std::move(members)};
        // After a comma the loop insists on another name, so {"a":1,} is refused.
        if (!take(',')) return std::nullopt;
      }
    }
    if (c == '[') {
      ++at;
      JsonArray items;
      skip_space();
      if (take(']')) return JsonValue{std::move(items)};
      for (;;) {
        auto item = value(depth + 1);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
        skip_space();
        if (take(']')) return JsonValue{std::move(items)};
        if (!take(',')) return std::nullopt;
      }
    }
    if (c == '"') {
      auto s = string();
      if (!s) return std::nullopt;
      return JsonValue{std::move(*s)};
    }
    if (take_word("true")) return JsonValue{true};
    if (take_word("false")) return JsonValue{false};
    if (take_word("null")) return JsonValue{};
    auto n = number();
    if (!n) return std::nullopt;
    return JsonValue{*n};
  }
};

// One shared null with static lifetime, so operator[] can return a reference even when there is no
// member.
const JsonValue kNull{};

}  // namespace

// Never fails, so lookups can be chained and only the final type needs testing. The reference
// points into this tree or to kNull; do not keep it longer than the tree.
const JsonValue& JsonValue::operator[](std::string_view name) const {
  const JsonObject* members = object();
  if (members == nullptr) return kNull;
  const auto found = members->find(name);
  return found == members->end() ? kNull : found->second;
}

std::optional<JsonValue> parse_json(std::string_view text) {
  Reader reader{text};
  auto result = reader.value(0);
  if (!result) return std::nullopt;
  reader.skip_space();
  // Anything left after the first value, as in "1 2", makes the whole text invalid.
  if (reader.at != text.size()) return std::nullopt;
  return result;
}

std::string json_quote(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

}  // namespace orbe
