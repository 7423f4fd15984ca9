#pragma once
// The two registry versions the saver helper writes in turn (see registry_saver.cpp).
#include <string>
#include <vector>

#include "state/playlist_entry.h"

using namespace orbe;

namespace testing_support {

inline std::vector<PlaylistEntry> saver_version(char which) {
  const int count = which == 'A' ? 400 : 250;
  std::vector<PlaylistEntry> entries;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    entries.push_back(PlaylistEntry{std::string("Lista ") + which + " " + n,
                                    "/listas/" + std::string(1, which) + n + ".m3u",
                                    "http://servidor.tv/get.php?username=u" + n + "&password=segredo" + which});
  }
  return entries;
}

}  // namespace testing_support
