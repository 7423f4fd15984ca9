#pragma once
// The native file-open dialog (blocking).
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace orbe {

namespace platform {

struct FileFilter {
  std::string name;                     // "Playlists M3U"
  std::vector<std::string> extensions;  // {"m3u", "m3u8"}
};

struct FilePicked {
  std::filesystem::path path;
};
struct FileDialogCancelled {};
struct FileDialogUnavailable {
  std::string message;  // Portuguese, ready for the user
};
using FileDialogResult = std::variant<FilePicked, FileDialogCancelled, FileDialogUnavailable>;

FileDialogResult open_file_dialog(const FileFilter& filter);

}  // namespace platform

}  // namespace orbe
