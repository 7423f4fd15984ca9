// Waking the frame loop when the player ends. Frames are drawn on demand, so without this an end
// after the connecting phase would only be seen with the next input.
#include <atomic>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "playback/internal.h"
#include "playback/player.h"

namespace {

std::atomic<void (*)()> wake_hook{nullptr};

void wake() {
  if (auto hook = wake_hook.load()) hook();
}

}  // namespace

void set_player_wake_hook(void (*hook)()) { wake_hook.store(hook); }

#ifdef _WIN32

void watch_player_exit(const platform::ChildProcess& process) {
  // A handle of our own that the thread closes: the process handle itself is closed by whoever
  // releases the player, at any time.
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), static_cast<HANDLE>(process.process), GetCurrentProcess(), &own,
                       SYNCHRONIZE, FALSE, 0))
    return;
  std::thread([own] {
    WaitForSingleObject(own, INFINITE);
    CloseHandle(own);
    wake();
  }).detach();
}

#else

void watch_player_exit(const platform::ChildProcess& process) {
  // A pidfd becomes readable when the process ends and does not reap it: the frame's
  // waitpid(WNOHANG) stays the only one to collect the exit status.
  // Called through syscall(): glibc 2.36's <sys/pidfd.h> cannot be used from C++.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
  if (fd < 0) return;  // an older kernel: the end is seen with the next frame
  std::thread([fd] {
    pollfd entry{fd, POLLIN, 0};
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
    ::close(fd);
    wake();
  }).detach();
}

#endif
