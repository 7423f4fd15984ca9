#pragma once
// How large a playlist may be, how sizes are written for the user, and the cheap check of whether
// a file holds any playlist entry at all.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orbe {

// Well above the largest real exports (about 520 MB): a file or a download beyond it is refused
// rather than filling the disk and the memory.
inline constexpr std::uint64_t kMaxPlaylistFileBytes = std::uint64_t{2} << 30;

// "512 B", "1,5 KB", "123,4 MB", "2,0 GB" (powers of 1024, one decimal, a decimal comma).
std::string byte_size_text(std::uint64_t bytes);

// Whether the file yields playlist entries of its own: an item of an M3U list, or an HLS media or
// master playlist (not the stand-in item a load makes of any other text). Reads only as far as the
// first entry. Empty when the file cannot be read as a playlist.
std::optional<bool> playlist_file_has_entries(const std::filesystem::path& path);

}  // namespace orbe
