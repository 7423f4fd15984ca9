#pragma once
#include <optional>
#include <string>

namespace orbe {

// One registered playlist source. Identity is the path text.
struct PlaylistEntry {
  std::string name;
  std::string path;                // UTF-8 text of the file that is loaded (local file or cache file)
  std::optional<std::string> url;  // address of a remote list; absent for a local file
  // The url field in its protected form (marker and sealed bytes), as read from the file or made
  // when the address was added; written back as it is. With `url` absent it is a field that
  // could not be opened (a damaged or foreign key): the list needs its address again, and the
  // field is kept for the day the right key is back.
  std::string sealed_url = {};
};

}  // namespace orbe
