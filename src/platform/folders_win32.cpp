// Per-user folders on Windows: the variables APPDATA, LOCALAPPDATA and USERPROFILE, read as
// UTF-16 and handed on as UTF-8 text or native (UTF-16) paths.
#include <windows.h>
// (after windows.h, which they build on)
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <vector>

#include "platform/folders.h"
#include "platform/text_win32.h"

namespace orbe {

namespace platform {
namespace {

std::optional<std::filesystem::path> folder_from(const char* variable) {
  const std::wstring name = utf8_to_wide(variable);
  const wchar_t* value = _wgetenv(name.c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  if (!wide_to_utf8_strict(value)) return std::nullopt;  // not valid Unicode
  return std::filesystem::path(std::wstring(value));
}

}  // namespace

std::optional<std::string> env_text(const char* name) {
  const std::wstring wide_name = utf8_to_wide(name);
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return wide_to_utf8_strict(value);
}

std::optional<std::filesystem::path> roaming_data_folder() { return folder_from("APPDATA"); }
std::optional<std::filesystem::path> local_data_folder() { return folder_from("LOCALAPPDATA"); }
std::optional<std::filesystem::path> user_profile_folder() { return folder_from("USERPROFILE"); }

std::optional<std::filesystem::path> system_fonts_folder() {
  PWSTR folder = nullptr;
  std::optional<std::filesystem::path> result;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &folder)) && folder != nullptr)
    result = std::filesystem::path(folder);
  CoTaskMemFree(folder);
  return result;
}

std::optional<std::filesystem::path> executable_path() {
  // Long paths can exceed MAX_PATH; the buffer grows until the name fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  while (buffer.size() <= 65536) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
  return std::nullopt;
}

std::string path_to_text(const std::filesystem::path& path) { return wide_to_utf8(path.native()); }

std::optional<std::string> path_to_unicode_text(const std::filesystem::path& path) {
  return wide_to_utf8_strict(path.native());
}

std::filesystem::path text_to_path(std::string_view text) { return std::filesystem::path(utf8_to_wide(text)); }

}  // namespace platform

}  // namespace orbe
