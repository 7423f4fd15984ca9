#pragma once
// The registry of playlist sources and its file.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"

std::filesystem::path registry_file_path();
std::vector<PlaylistEntry> load_registry();
void save_registry(const std::vector<PlaylistEntry>& entries);

void add_or_update_playlist(PlayerApp& app, std::string name, std::filesystem::path path,
                            std::optional<std::string> url);
void rename_playlist(PlayerApp& app, std::string new_name);
void remove_playlist(PlayerApp& app);
void select_playlist(PlayerApp& app, std::size_t index);
