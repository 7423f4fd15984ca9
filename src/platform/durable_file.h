#pragma once
// Writing files so that they survive a crash or a power cut: the bytes are pushed to the disk
// before the write counts as done, and a folder's entries after a rename into it.
// POSIX: fsync on the file and on the folder. Win32: _commit on the file; NTFS journals renames
// itself, so there is no folder to sync.
#include <filesystem>
#include <string>

namespace orbe {

namespace platform {

// Creates (or truncates) the file, private to the user (POSIX: 0600 whatever the umask; Windows:
// the folder's inherited ACL), writes the bytes and pushes them to the disk. False when any step
// failed; the file may then exist with part of the bytes.
bool write_file_durably(const std::filesystem::path& path, const std::string& bytes);

// Pushes the folder's entries to the disk (an empty path is the current folder). Failures are
// ignored: the rename itself has already happened.
void sync_folder(const std::filesystem::path& folder);

}  // namespace platform

}  // namespace orbe
