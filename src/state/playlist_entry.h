#pragma once
#include <optional>
#include <string>

namespace orbe {

// One registered playlist source. Identity is the path text.
struct PlaylistEntry {
  std::string name;
  std::string path;                // UTF-8 text of the file that is loaded (local file or cache file)
  std::optional<std::string> url;  // address of a remote list; absent for a local file
};

}  // namespace orbe
