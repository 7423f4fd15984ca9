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
// Reads the registry file (lines that are not valid UTF-8 are skipped); applies the first-run seed
// when it holds no entry.
std::vector<PlaylistEntry> load_registry();

struct RegistryOpening {
  std::vector<PlaylistEntry> entries;
  // What was found and done about the user's files, in Portuguese; empty when all was well.
  std::string notice;
};
// As load_registry; at start-up also: makes the data folder and everything in it private, sets a
// key that cannot be used aside and makes a new one, and sets a registry file with unreadable
// lines aside (saving the lines that could be read).
RegistryOpening open_registry(bool at_start_up);
// Replaces the registry file atomically (through a symbolic link: the file it names, beside
// itself); a file there that is not readable UTF-8 is first moved aside. When an address cannot
// be protected, or the file cannot be written or replaced, the old file stays and the Portuguese
// message says why (the entries stay in this window, and the next change writes them again).
std::optional<std::string> save_registry(const std::vector<PlaylistEntry>& entries);

// Registers (or updates by path) and selects the entry. Refused, with the reason in add_error and
// status_text, when the path cannot be held by the file ("|", line breaks) or the address cannot
// be protected; false then, and nothing changed.
bool add_or_update_playlist(PlayerApp& app, std::string name, std::filesystem::path path,
                            std::optional<std::string> url);

// The message for a path the registry file cannot hold, or nothing when it can.
std::optional<std::string> unrepresentable_path_message(std::string_view path_text);
void rename_playlist(PlayerApp& app, std::string new_name);
void remove_playlist(PlayerApp& app);
void select_playlist(PlayerApp& app, std::size_t index);

// A name as the registry keeps it: "|" becomes "¦", carriage returns and line feeds spaces, so
// that the name stays one field of one line.
std::string registry_safe_name(std::string_view name);

// The seed list looked for when the registry is empty: <profile>/Downloads/<folder>/iptv-master.m3u.
inline constexpr const char* kSeedFolder = "5c1e0b9f4a2d47e8b36f90d1c7a5e243-9e0d4c7b1a8f36e25d0c9b4a7f1e3d6c8b2a5f09";

}  // namespace orbe
