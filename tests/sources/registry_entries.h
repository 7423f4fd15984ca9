#pragma once
// Registry entries written out for comparisons in the tests.
#include <string>
#include <vector>

#include "state/playlist_entry.h"

using namespace orbe;

namespace testing_support {

inline std::string describe(const std::vector<PlaylistEntry>& entries) {
  std::string out;
  for (const auto& e : entries) out += "[" + e.name + "] [" + e.path + "] [" + (e.url ? *e.url : "<sem url>") + "]\n";
  return out;
}

}  // namespace testing_support
