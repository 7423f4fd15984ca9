#pragma once
// Per-user folders and environment lookups.
#include <filesystem>
#include <optional>
#include <string>

namespace orbe {

namespace platform {

// An environment variable's value, or nothing when it is absent, empty or not valid Unicode.
std::optional<std::string> env_text(const char* name);

// The folder for roaming application data: %APPDATA% on Windows; $XDG_CONFIG_HOME, else
// $HOME/.config on Linux. Nothing when none is set.
std::optional<std::filesystem::path> roaming_data_folder();

// The folder for local application data: %LOCALAPPDATA%; $XDG_DATA_HOME, else $HOME/.local/share.
std::optional<std::filesystem::path> local_data_folder();

// The user's profile folder: %USERPROFILE%; $HOME.
std::optional<std::filesystem::path> user_profile_folder();

// The system's font folder (Windows: the Fonts known folder); nothing where there is none.
std::optional<std::filesystem::path> system_fonts_folder();

// The running program's own executable.
std::optional<std::filesystem::path> executable_path();

// A path as UTF-8 text, any invalid sequence replaced by U+FFFD.
std::string path_to_text(const std::filesystem::path& path);
// A path as UTF-8 text, or nothing when it is not valid Unicode (on Windows a name with an unpaired
// surrogate, on Linux one whose bytes are not UTF-8).
std::optional<std::string> path_to_unicode_text(const std::filesystem::path& path);
// UTF-8 text as a native path.
std::filesystem::path text_to_path(std::string_view text);

}  // namespace platform

}  // namespace orbe
