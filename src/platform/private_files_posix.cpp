// Private files and folders on POSIX systems: explicit modes after creation, so that no umask
// (0, 022 or 077) changes what others may see.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/private_files.h"
#include "platform/process.h"

namespace orbe {

namespace platform {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Takes every right of the group and of others from one folder or file the user owns, seen
// through lstat; the user's own rights stay (a folder the user made read-only stays so). True
// when something was taken.
bool tighten_entry(const std::filesystem::path& path, const struct stat& info) {
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) == 0) return false;
  if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) return false;
  return ::chmod(path.c_str(), info.st_mode & 0700) == 0;
}

}  // namespace

bool make_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  const bool made = ::mkdir(folder.c_str(), kFolderMode) == 0;
  if (!made && errno != EEXIST) return false;
  // Through a link the user made (a dotfiles folder) the target is what must be private.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // The umask narrows mkdir's mode (to nothing at all with 0777): a new folder gets exactly 0700.
  if (made) return ::chmod(folder.c_str(), kFolderMode) == 0;
  tighten_entry(folder, info);
  return true;
}

std::vector<std::filesystem::path> tighten_private_tree(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> widened;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return widened;
  if (tighten_entry(folder, info)) widened.push_back(folder);
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                   ec);
  for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    if (tighten_entry(it->path(), info)) widened.push_back(it->path());
  }
  return widened;
}

bool tighten_private_file(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return tighten_entry(file, info);
}

std::optional<std::string> create_private_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) return os_error_description(errno);
  // The mode given to open is narrowed by the umask, never widened: 0600 is set explicitly.
  const bool ok = ::fchmod(fd, kFileMode) == 0;
  const int error = errno;
  ::close(fd);
  if (!ok) return os_error_description(error);
  return std::nullopt;
}

}  // namespace platform

}  // namespace orbe
