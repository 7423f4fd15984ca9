#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/folders.h"

namespace platform {
namespace {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const auto n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* home_relative) {
  if (auto value = env_text(variable)) return std::filesystem::path(*value);
  if (auto home = env_text("HOME")) return std::filesystem::path(*home) / home_relative;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::string text(value);
  if (!valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::filesystem::path> roaming_data_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> local_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> user_profile_folder() {
  if (auto home = env_text("HOME")) return std::filesystem::path(*home);
  return std::nullopt;
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

std::string path_to_text(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (valid_utf8(bytes)) return bytes;
  // Replace each maximal invalid subsequence by U+FFFD.
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t len = 1;
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0xC2 && c <= 0xF4) {
      const std::size_t want = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      std::size_t k = 1;
      while (k < want && i + k < bytes.size() && valid_utf8(bytes.substr(i, k + 1)) == (k + 1 == want) &&
             (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80)
        ++k;
      if (k == want && valid_utf8(bytes.substr(i, want))) {
        out.append(bytes, i, want);
        i += want;
        continue;
      }
      len = k;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    out += "\xEF\xBF\xBD";
    i += len;
  }
  return out;
}

std::filesystem::path text_to_path(std::string_view text) { return std::filesystem::path(std::string(text)); }

}  // namespace platform
