#pragma once
// The registry of playlist sources and its file.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app.h"

namespace orbe {

// <roaming data>/orbe-app/playlists.txt (the folder is created on every call), or the relative
// "playlists.txt" when no roaming folder is known.
std::filesystem::path registry_file_path();
// Reads the registry file; applies the first-run seed when it holds no entry.
std::vector<PlaylistEntry> load_registry();
// Replaces the registry file atomically; a file there that is not readable UTF-8 is first moved
// aside. Errors are ignored.
void save_registry(const std::vector<PlaylistEntry>& entries);

void add_or_update_playlist(PlayerApp& app, std::string name, std::filesystem::path path,
                            std::optional<std::string> url);
void rename_playlist(PlayerApp& app, std::string new_name);
void remove_playlist(PlayerApp& app);
void select_playlist(PlayerApp& app, std::size_t index);

// A name as the registry keeps it: "|" becomes "¦", carriage returns and line feeds spaces, so
// that the name stays one field of one line.
std::string registry_safe_name(std::string_view name);

// The seed list looked for when the registry is empty: <profile>/Downloads/<folder>/iptv-master.m3u.
inline constexpr const char* kSeedFolder = "5c1e0b9f4a2d47e8b36f90d1c7a5e243-9e0d4c7b1a8f36e25d0c9b4a7f1e3d6c8b2a5f09";

}  // namespace orbe
