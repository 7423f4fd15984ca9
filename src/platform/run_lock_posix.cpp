// Run locks with flock: the lock belongs to the open file, so it goes away with the process
// however that ends (a crash, SIGKILL), and a second open in this same process sees it held.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/run_lock.h"

namespace orbe {

namespace platform {

bool hold_run_lock(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // Kept open on purpose until the process ends.
  return true;
}

RunLockState run_lock_state(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? RunLockState::Missing : RunLockState::Held;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free ? RunLockState::Free : RunLockState::Held;
}

FileLock take_lock(const std::filesystem::path& file) {
  FileLock lock;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return lock;
  int rc = 0;
  while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    ::close(fd);
    return lock;
  }
  lock.fd = fd;
  return lock;
}

void release_lock(FileLock& lock) {
  if (lock.fd < 0) return;
  ::flock(lock.fd, LOCK_UN);
  ::close(lock.fd);
  lock.fd = -1;
}

}  // namespace platform

}  // namespace orbe
