/*
 * Writes a whole file and reports success only when the bytes have left the C library's buffer,
 * been committed by the system and the file has closed cleanly.
 */
#include <io.h>

#include <cstdio>

#include "platform/durable_file.h"

namespace orbe {

namespace platform {

bool write_file_durably(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  ok = ok && _commit(_fileno(file)) == 0;
  return std::fclose(file) == 0 && ok;
}

void sync_folder(const std::filesystem::path&) {}

}  // namespace platform

}  // namespace orbe
