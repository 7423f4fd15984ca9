#include "sources/registry.h"

// Placeholder until the registry lands.
std::filesystem::path registry_file_path() { return "playlists.txt"; }
std::vector<PlaylistEntry> load_registry() { return {}; }
void save_registry(const std::vector<PlaylistEntry>&) {}
void add_or_update_playlist(PlayerApp&, std::string, std::filesystem::path, std::optional<std::string>) {}
void rename_playlist(PlayerApp&, std::string) {}
void remove_playlist(PlayerApp&) {}
void select_playlist(PlayerApp&, std::size_t) {}
