/*
 * Reads a disk file in pieces through one synchronous handle, and turns a path's last component
 * into UTF-8 text. open_for_pieces fills the PieceReader, read_piece_at then reads at the offset
 * it is given, and close_pieces gives the handle back. An empty optional means success when
 * opening or reading, but "no name" from file_name_text.
 */
#include <windows.h>

#include "platform/file_reader.h"
#include "platform/process.h"
#include "platform/text_win32.h"

namespace orbe {

namespace platform {

std::optional<std::string> open_for_pieces(const std::filesystem::path& path, PieceReader& file) {
  // Full sharing lets other programs write, rename or delete the file while it is open here.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return os_error_description(static_cast<int>(GetLastError()));
  // Only a file on disk is read: a pipe or a device would block or never end.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return std::string(kNotARegularFile);
  }
  LARGE_INTEGER size{};
  file.handle = h;
  file.size = GetFileSizeEx(h, &size) && size.QuadPart > 0 ? static_cast<std::uint64_t>(size.QuadPart) : 0;
  return std::nullopt;
}

std::optional<std::string> read_piece_at(PieceReader& file, std::uint64_t offset, char* buffer, std::size_t size,
                                         std::size_t& count) {
  // On a handle opened for synchronous reading, the offset in OVERLAPPED says where to read.
  const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  OVERLAPPED at{};
  // The 64-bit offset is split in two: 0x100000005 gives Offset 5 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(static_cast<HANDLE>(file.handle), buffer, want, &got, &at)) {
    const DWORD error = GetLastError();
    // With an OVERLAPPED offset, a read starting at or past the end fails with this code; it is
    // reported as a count of 0.
    if (error == ERROR_HANDLE_EOF) {
      count = 0;
      return std::nullopt;
    }
    return os_error_description(static_cast<int>(error));
  }
  count = got;
  return std::nullopt;
}

void close_pieces(PieceReader& file) {
  if (file.handle != nullptr) CloseHandle(static_cast<HANDLE>(file.handle));
  file.handle = nullptr;
}

std::optional<std::string> file_name_text(const std::filesystem::path& path) {
  std::filesystem::path last;
  for (const auto& part : path.relative_path()) {
    if (part.empty() || part == L".") continue;
    last = part;
  }
  if (last.empty() || last == L"..") return std::nullopt;
  return wide_to_utf8_strict(last.native());
}

}  // namespace platform

}  // namespace orbe
