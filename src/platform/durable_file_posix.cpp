#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/durable_file.h"

namespace orbe {

namespace platform {

bool write_file_durably(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  ok = ok && ::fsync(fileno(file)) == 0;
  return std::fclose(file) == 0 && ok;
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace platform

}  // namespace orbe
