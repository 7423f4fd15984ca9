// One Orbe window's registry work without the window: reads the registry at start as Orbe does,
// waits until the file named by its first argument exists (so that two of them start from the
// same registry), then applies its operations one after the other:
//   add <name> <path> <url or ->     rename <path> <new name>     remove <path>
// rename and remove act on the entry with that path, selected first as the top bar does.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "sources/registry.h"

using namespace orbe;

namespace {

bool select_path(PlayerApp& app, const std::string& path) {
  for (std::size_t i = 0; i < app.playlists.size(); ++i)
    if (app.playlists[i].path == path) {
      select_playlist(app, i);
      return true;
    }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  PlayerApp app;
  app.playlists = open_registry(true).entries;
  while (!std::filesystem::exists(argv[1])) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  for (int i = 2; i < argc;) {
    const std::string op = argv[i];
    if (op == "add" && i + 3 < argc) {
      const std::string url = argv[i + 3];
      if (!add_or_update_playlist(app, argv[i + 1], argv[i + 2],
                                  url == "-" ? std::nullopt : std::optional<std::string>(url)))
        return 3;
      i += 4;
    } else if (op == "rename" && i + 2 < argc) {
      if (select_path(app, argv[i + 1])) rename_playlist(app, argv[i + 2]);
      i += 3;
    } else if (op == "remove" && i + 1 < argc) {
      if (select_path(app, argv[i + 1])) remove_playlist(app);
      i += 2;
    } else {
      return 2;
    }
  }
  return 0;
}
