// Per-user folders on Linux, after the XDG base directory conventions.
#include <cstdlib>
#include <string>

#include "platform/folders.h"
#include "platform/utf8.h"

namespace orbe {

namespace platform {
namespace {

// $variable when it names an absolute folder (relative values are to be ignored), else
// $HOME/home_relative.
std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* home_relative) {
  // With HOME=/home/u, XDG_CONFIG_HOME=/cfg gives /cfg, while an unset, empty or relative value
  // such as "cfg" gives /home/u/.config.
  if (auto value = env_text(variable)) {
    std::filesystem::path folder(*value);
    if (folder.is_absolute()) return folder;
  }
  if (auto home = env_text("HOME")) return std::filesystem::path(*home) / home_relative;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  // Copied at once, because a later change to the environment may invalidate the pointer from
  // getenv.
  std::string text(value);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::filesystem::path> roaming_data_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> local_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> user_profile_folder() {
  if (auto home = env_text("HOME")) return std::filesystem::path(*home);
  return std::nullopt;
}

std::optional<std::filesystem::path> system_fonts_folder() { return std::nullopt; }

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  // The kernel keeps this link pointing at the running program; with ec given, a failure (no /proc
  // mounted, say) is reported there instead of thrown.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

// A Linux path is plain bytes in no promised encoding, so the text is repaired and may no longer
// name the same file.
std::string path_to_text(const std::filesystem::path& path) { return repair_utf8(path.native()); }

std::optional<std::string> path_to_unicode_text(const std::filesystem::path& path) {
  if (!is_valid_utf8(path.native())) return std::nullopt;
  return path.native();
}

// The view need not end in a null, hence the string in between; the bytes are taken over
// unchanged.
std::filesystem::path text_to_path(std::string_view text) { return std::filesystem::path(std::string(text)); }

}  // namespace platform

}  // namespace orbe
