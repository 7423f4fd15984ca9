#pragma once
// Writing a text as a JSON string: the one form the program writes (orbe-catalog's output, the
// state report, the commands sent to the player).
#include <string>
#include <string_view>

namespace orbe {

// Appends `text` to `out` as a JSON string, quotes included: '"' and '\' escaped, the control
// characters as \n, \r, \t, \b, \f or \u00XX; every other byte as it is (the text is UTF-8).
void append_json_string(std::string& out, std::string_view text);

}  // namespace orbe
