#pragma once
// A lock file held for as long as this process runs, so that another run can tell a live run's
// temporary files from those a dead run left behind. POSIX: flock; Windows: a file kept open
// without sharing it for writing.
#include <filesystem>

namespace orbe {

namespace platform {

// Creates the file and holds its lock until the process ends; false when that is not possible.
bool hold_run_lock(const std::filesystem::path& file);

enum class RunLockState {
  Missing,  // no such file
  Held,     // a running process (this one included) holds it
  Free,     // the file is there and nobody holds it: its run has ended
};
RunLockState run_lock_state(const std::filesystem::path& file);

// An exclusive lock on a file that cooperating processes take around a read-change-write of a
// shared file; waited for, and released by release_lock (or when the process ends).
struct FileLock {
#ifdef _WIN32
  void* handle = nullptr;  // HANDLE
#else
  int fd = -1;
#endif
};
// Creates the lock file when needed and waits for the lock; an empty FileLock when the file
// cannot be opened (the caller goes on unlocked).
FileLock take_lock(const std::filesystem::path& file);
void release_lock(FileLock& lock);

}  // namespace platform

}  // namespace orbe
