#include "catalogue/playlist_limits.h"

#include <cstdio>

namespace orbe {

std::string byte_size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Rounded the way it is printed, so 1023,96 KB shows as "1,0 MB" rather than "1024,0 KB".
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  for (char& c : out)
    if (c == '.') c = ',';
  return out + " " + kUnits[unit];
}

}  // namespace orbe
