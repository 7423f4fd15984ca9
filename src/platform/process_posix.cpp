#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/process.h"

extern char** environ;

namespace platform {
namespace {

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string os_error_description(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

std::variant<ChildProcess, std::string> spawn_process(const SpawnRequest& request) {
  std::vector<std::string> argv_text;
  argv_text.reserve(request.args.size() + 1);
  argv_text.push_back(request.program);
  argv_text.insert(argv_text.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipe_fds[2] = {-1, -1};
  if (request.stdin_mode == StdinMode::Null) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  } else if (request.stdin_mode == StdinMode::Data) {
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      const int err = errno;
      posix_spawn_file_actions_destroy(&actions);
      return os_error_description(err);
    }
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  }

  // The child starts with default signal handling and mask.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const bool has_slash = request.program.find('/') != std::string::npos;
  const int rc = has_slash ? posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(), environ)
                           : posix_spawnp(&pid, request.program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
  if (rc != 0) {
    if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
    return os_error_description(rc);
  }
  if (pipe_fds[1] >= 0) {
    // A child that exits without reading must not kill us with SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGPIPE, &ignore, &previous);
    write_all(pipe_fds[1], request.stdin_data);
    ::close(pipe_fds[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);
  }
  ChildProcess child;
  child.pid = pid;
  return child;
}

PollResult poll_process(ChildProcess& process) {
  if (process.pid <= 0) return PollFailed{os_error_description(ECHILD)};
  int status = 0;
  const pid_t r = ::waitpid(process.pid, &status, WNOHANG);
  if (r == 0) return StillRunning{};
  if (r < 0) return PollFailed{os_error_description(errno)};
  process.pid = -1;
  return Exited{decode_status(status)};
}

std::variant<int, std::string> wait_process(ChildProcess& process) {
  if (process.pid <= 0) return os_error_description(ECHILD);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(process.pid, &status, 0);
    if (r == process.pid) break;
    if (r < 0 && errno == EINTR) continue;
    return os_error_description(errno);
  }
  process.pid = -1;
  return decode_status(status);
}

void terminate_and_release(ChildProcess& process) {
  const pid_t pid = process.pid;
  process.pid = -1;
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // Reap it in the background so the frame never waits and no zombie is left behind.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void release_process(ChildProcess& process) { process.pid = -1; }

}  // namespace platform
