#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_reader.h"
#include "platform/process.h"
#include "platform/utf8.h"

namespace orbe {

namespace platform {

std::optional<std::string> open_for_pieces(const std::filesystem::path& path, PieceReader& file) {
  // Opened without blocking, so that a FIFO with no writer does not hold us up; only a regular
  // file is read (a FIFO or a device such as /dev/zero would block or never end).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return os_error_description(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return os_error_description(error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    // A folder keeps the system's own word for it.
    return S_ISDIR(info.st_mode) ? os_error_description(EISDIR) : std::string(kNotARegularFile);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.fd = fd;
  file.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return std::nullopt;
}

std::optional<std::string> read_piece_at(PieceReader& file, std::uint64_t offset, char* buffer, std::size_t size,
                                         std::size_t& count) {
  for (;;) {
    const ssize_t got = ::pread(file.fd, buffer, size, static_cast<off_t>(offset));
    if (got >= 0) {
      count = static_cast<std::size_t>(got);
      return std::nullopt;
    }
    if (errno != EINTR) return os_error_description(errno);
  }
}

void close_pieces(PieceReader& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

std::optional<std::string> file_name_text(const std::filesystem::path& path) {
  // Like the path's components: "." and empty components (a trailing slash) are passed over.
  std::filesystem::path last;
  for (const auto& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    last = part;
  }
  if (last.empty() || last == "..") return std::nullopt;
  if (!is_valid_utf8(last.native())) return std::nullopt;
  return last.native();
}

}  // namespace platform

}  // namespace orbe
