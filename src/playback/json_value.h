#pragma once
// The little JSON the player's control connection needs: a value tree read from one line of
// text, and the text form of strings for the commands we write.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orbe {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

struct JsonValue {
  std::variant<std::monostate, bool, double, std::string, JsonArray, JsonObject> data;

  bool is_null() const { return std::holds_alternative<std::monostate>(data); }
  const bool* boolean() const { return std::get_if<bool>(&data); }
  const double* number() const { return std::get_if<double>(&data); }
  const std::string* text() const { return std::get_if<std::string>(&data); }
  const JsonArray* array() const { return std::get_if<JsonArray>(&data); }
  const JsonObject* object() const { return std::get_if<JsonObject>(&data); }
  // The member `name` of an object; null for anything else or a missing member.
  const JsonValue& operator[](std::string_view name) const;
};

// One JSON text, nothing but white space around it; nothing when it is not well-formed (or nests
// deeper than a reply of the player ever does).
std::optional<JsonValue> parse_json(std::string_view text);

// `text` as a JSON string, quotes included.
std::string json_quote(std::string_view text);

}  // namespace orbe
