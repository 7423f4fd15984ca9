// Run locks on Windows: the holder keeps the file open and shares it for reading only, so an
// attempt to open it for writing fails with a sharing violation while the run lives; the handle
// closes with the process however that ends.
#include <windows.h>

#include "platform/run_lock.h"

namespace orbe {

namespace platform {

bool hold_run_lock(const std::filesystem::path& file) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // Kept open on purpose until the process ends.
  return handle != INVALID_HANDLE_VALUE;
}

RunLockState run_lock_state(const std::filesystem::path& file) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? RunLockState::Missing : RunLockState::Held;
  }
  CloseHandle(handle);
  return RunLockState::Free;
}

FileLock take_lock(const std::filesystem::path& file) {
  FileLock lock;
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lock;
  OVERLAPPED whole{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    CloseHandle(handle);
    return lock;
  }
  lock.handle = handle;
  return lock;
}

void release_lock(FileLock& lock) {
  if (lock.handle == nullptr) return;
  OVERLAPPED whole{};
  UnlockFileEx(lock.handle, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(lock.handle);
  lock.handle = nullptr;
}

}  // namespace platform

}  // namespace orbe
