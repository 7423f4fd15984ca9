#pragma once
// Files and folders that belong to the user alone: the registry, the key, the cache and every
// temporary file of a download hold addresses with passwords. POSIX: folders 0700 and files 0600,
// whatever the umask, set when they are made. Windows: the roaming folder's inherited ACL already
// is the user's; nothing here widens or replaces it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbe {

namespace platform {

// Creates the folder with any missing parents and makes the folder itself private (the parents
// are the user's own folders and are left as they are). False when it could not be made.
bool make_private_folder(const std::filesystem::path& folder);

// Makes the folder and everything under it private: folders 0700, files 0600. Symbolic links are
// neither followed nor changed, and only what the user owns is touched. Returns what was widened
// before (and is tightened now).
std::vector<std::filesystem::path> tighten_private_tree(const std::filesystem::path& folder);

// Makes one file private (0600) when it is the user's and wider; true when it had to be changed.
bool tighten_private_file(const std::filesystem::path& file);

// Creates a new, empty private file; fails when something is already there. On failure, the
// system's description ("<message> (os error N)").
std::optional<std::string> create_private_file(const std::filesystem::path& path);

}  // namespace platform

}  // namespace orbe
