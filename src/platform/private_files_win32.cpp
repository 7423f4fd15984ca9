// Private files and folders on Windows. The roaming folder's ACL is inherited from the user's
// profile and grants access to the user (and the system) only; files and folders made here
// inherit it unchanged, so nothing is widened and no security descriptor is set.
#include <windows.h>

#include "platform/private_files.h"
#include "platform/process.h"

namespace orbe {

namespace platform {

bool make_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

std::vector<std::filesystem::path> tighten_private_tree(const std::filesystem::path&) { return {}; }

bool tighten_private_file(const std::filesystem::path&) { return false; }

std::optional<std::string> create_private_file(const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return os_error_description(static_cast<int>(GetLastError()));
  CloseHandle(file);
  return std::nullopt;
}

}  // namespace platform

}  // namespace orbe
