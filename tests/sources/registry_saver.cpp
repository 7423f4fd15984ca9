// Saves the registry over and over, alternating between two versions, until it is killed. The
// registry tests kill it at random moments and then read what is left.
#include <string>
#include <vector>

#include "sources/registry.h"

std::vector<PlaylistEntry> saver_version(char which) {
  const int count = which == 'A' ? 400 : 250;
  std::vector<PlaylistEntry> entries;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    entries.push_back(PlaylistEntry{std::string("Lista ") + which + " " + n, "/listas/" + std::string(1, which) + n + ".m3u",
                                    "http://servidor.tv/get.php?username=u" + n + "&password=segredo" + which});
  }
  return entries;
}

#ifndef ORBE_SAVER_NO_MAIN
int main() {
  const auto a = saver_version('A');
  const auto b = saver_version('B');
  for (;;) {
    save_registry(a);
    save_registry(b);
  }
}
#endif
