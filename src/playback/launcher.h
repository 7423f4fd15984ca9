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
// The stream address is not among them: mpv reads it from its standard input (player_input).
std::vector<std::string> player_arguments(std::string_view name, std::optional<std::int64_t> window_id);

// What mpv reads on its standard input: a playlist of the one stream address.
std::string player_input(std::string_view url);

// True for an address that mpv would take for an option: one that begins with "-" once trimmed.
bool reads_as_option(std::string_view url);

inline constexpr const char* kOptionLikeAddressMessage =
    "Endereço de stream inválido: começa com '-' e seria lido como uma opção do player";

}  // namespace orbe
