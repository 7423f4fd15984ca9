#pragma once
// Reading a file in pieces (a playlist is read this way), with the system's own error texts, and
// a file's name as text for messages. POSIX: open/pread. Win32: CreateFileW/ReadFile.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orbe {

namespace platform {

struct PieceReader {
#ifdef _WIN32
  void* handle = nullptr;  // HANDLE
#else
  int fd = -1;
#endif
  std::uint64_t size = 0;  // at opening; only a hint for reservations
};

// What open_for_pieces says of a path that is there but is no regular file (a FIFO, a device).
inline constexpr const char* kNotARegularFile = "não é um arquivo comum";

// Opens a regular file for reading (by its wide path on Windows), without blocking on anything
// else. On failure, the system's description: "<message> (os error N)", or kNotARegularFile.
std::optional<std::string> open_for_pieces(const std::filesystem::path& path, PieceReader& file);

// Reads up to `size` bytes from the file's byte `offset` on into `buffer`; several threads may read
// one file so at once. Stores the count (0 at the end of the file). On failure, the system's
// description.
std::optional<std::string> read_piece_at(PieceReader& file, std::uint64_t offset, char* buffer, std::size_t size,
                                         std::size_t& count);

void close_pieces(PieceReader& file);

// The last component of the path as text, when there is one and it is valid Unicode: not for a
// path that ends in "..", or that is only a root or a drive.
std::optional<std::string> file_name_text(const std::filesystem::path& path);

}  // namespace platform

}  // namespace orbe
