/*
 * Starts Xvfb as a child process and learns over a pipe which display it picked; the destructor
 * stops and reaps the child. A failed start leaves the display empty and a reason in the error
 * text.
 */
#include "private_xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

PrivateXvfb::PrivateXvfb() {
  int fds[2];
  if (::pipe(fds) != 0) {
    error_ = std::strerror(errno);
    return;
  }
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  // The write end stays open across exec, so the server can be given its number as text.
  const std::string fd_text = std::to_string(fds[1]);
  // fork rather than posix_spawn: the server must end with the test, also when the test crashes.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    error_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  // Kept before the wait, so the destructor also ends a server that never gave a display.
  pid_ = pid;
  // The server writes its display number and a newline once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Only the newline proves the number whole: "1" may be the start of "12".
  while (number.empty() || number.back() != '\n') {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{fds[0], POLLIN, 0};
    // A timeout or an interrupting signal comes back to the deadline check.
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
    char c = 0;
    // End of file, as when exec failed, stops the wait early.
    if (::read(fds[0], &c, 1) != 1) break;
    number.push_back(c);
  }
  ::close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    error_ = "Xvfb gave no display";
    return;
  }
  // "12\n" becomes ":12".
  number.pop_back();
  display_ = ":" + number;
}

PrivateXvfb::~PrivateXvfb() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 1000; ++i) {  // at most 10 s, then forcibly
    if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
    ::usleep(10000);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
}
