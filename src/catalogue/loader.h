#pragma once
// The catalogue loader's entry for text that is already in memory (tests and the fuzz target):
// the same steps as load_playlist_file after the read, `path` standing for the file the text
// came from (for names, messages and the single-file item).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

void load_playlist_text(PlayerApp& app, const std::filesystem::path& path, std::string_view text,
                        const std::optional<std::string>& source_url = std::nullopt);
