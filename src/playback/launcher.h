#pragma once
// The pieces of a launch that depend only on their inputs: where mpv is looked for and the
// command line it gets.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbe {

// The folders the player executable is looked for in.
struct PlayerSearch {
  std::optional<std::filesystem::path> program_folder;     // the folder of our own executable
  std::optional<std::filesystem::path> local_data_folder;  // %LOCALAPPDATA%; $XDG_DATA_HOME or ~/.local/share
};

// This process's folders, read anew at every launch.
PlayerSearch current_player_search();

// The candidate paths in the order they are tried (the bare name is not among them).
std::vector<std::filesystem::path> player_candidates(const PlayerSearch& search);

// The first candidate that exists, as UTF-8 text; otherwise the bare name ("mpv.exe" / "mpv"),
// which process creation looks up in PATH.
std::string find_player(const PlayerSearch& search);

// The arguments after the program name. `window_id` is the video host's handle, when there is one.
std::vector<std::string> player_arguments(std::string_view url, std::string_view name,
                                          std::optional<std::int64_t> window_id);

}  // namespace orbe
