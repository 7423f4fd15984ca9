// Child processes on POSIX systems, with posix_spawn (vfork-like, so starting mpv from the GUI
// thread or curl from a job thread costs little even in a large process).
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/background.h"
#include "platform/process.h"

extern char** environ;

namespace orbe {

namespace platform {
namespace {

// How long a terminated child may take to end after SIGTERM before it is killed.
constexpr auto kTerminateGrace = std::chrono::seconds(2);

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Feeds the child's standard input from a thread of its own, so a child that reads slowly (or not
// at all) never holds up the caller. SIGPIPE is blocked in that thread only: a child that exits
// without reading turns the write into an EPIPE error instead of ending our process.
void feed_stdin(int fd, std::string data) {
  const auto not_started = start_background([fd, data = std::move(data)] {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A SIGPIPE raised above is pending for this thread only and goes away with it.
  });
  // Without a thread the child reads an empty input rather than waiting for ever.
  if (not_started) ::close(fd);
}

// Everything posix_spawn needs, released in one place.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  int stdin_pipe[2] = {-1, -1};
  int stdout_pipe[2] = {-1, -1};

  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    for (int& fd : stdin_pipe) close_fd(fd);
    for (int& fd : stdout_pipe) close_fd(fd);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Starts the child; with capture, *read_end receives the read end of its standard output.
std::variant<ChildProcess, std::string> spawn(const SpawnRequest& request, int* capture_read_end) {
  std::vector<std::string> argv_text;
  argv_text.reserve(request.args.size() + 1);
  argv_text.push_back(request.program);
  argv_text.insert(argv_text.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  // Pipes are close-on-exec: only the duplicated end in the child survives exec, so children
  // started at the same time by other threads never hold them open.
  if (request.stdin_mode == StdinMode::Null) {
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  } else if (request.stdin_mode == StdinMode::Data) {
    if (::pipe2(setup.stdin_pipe, O_CLOEXEC) != 0) return os_error_description(errno);
    posix_spawn_file_actions_adddup2(&setup.actions, setup.stdin_pipe[0], STDIN_FILENO);
  }
  if (capture_read_end != nullptr) {
    if (::pipe2(setup.stdout_pipe, O_CLOEXEC) != 0) return os_error_description(errno);
    posix_spawn_file_actions_adddup2(&setup.actions, setup.stdout_pipe[1], STDOUT_FILENO);
  } else if (request.stdout_mode == OutputMode::Null) {
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (request.stderr_mode == OutputMode::Null) {
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Nothing but the three standard streams reaches the child, not even descriptors that some
  // library opened without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
#endif

  // The child starts with no blocked signals and default handlers, whatever the calling thread
  // had (a job thread, the stdin feeder's blocked SIGPIPE, an ignored SIGPIPE).
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const bool has_slash = request.program.find('/') != std::string::npos;
  const int rc = has_slash ? posix_spawn(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ)
                           : posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return os_error_description(rc);

  close_fd(setup.stdin_pipe[0]);
  if (setup.stdin_pipe[1] >= 0) {
    if (request.stdin_data.empty()) {
      close_fd(setup.stdin_pipe[1]);
    } else {
      feed_stdin(setup.stdin_pipe[1], request.stdin_data);
      setup.stdin_pipe[1] = -1;
    }
  }
  if (capture_read_end != nullptr) {
    close_fd(setup.stdout_pipe[1]);
    *capture_read_end = setup.stdout_pipe[0];
    setup.stdout_pipe[0] = -1;
  }
  ChildProcess child;
  child.pid = pid;
  return child;
}

}  // namespace

std::string os_error_description(int code) {
  char buffer[256] = {};
  // The GNU strerror_r: returns the message (maybe a static one), thread-safe unlike strerror.
  const char* message = ::strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

const char* null_device_name() { return "/dev/null"; }

std::string program_file_name(const std::string& name) { return name; }

std::variant<ChildProcess, std::string> spawn_process(const SpawnRequest& request) { return spawn(request, nullptr); }

std::variant<CapturedRun, std::string> run_captured(const SpawnRequest& request) {
  int read_end = -1;
  auto started = spawn(request, &read_end);
  if (auto* error = std::get_if<std::string>(&started)) return *error;
  auto child = std::get<ChildProcess>(started);

  CapturedRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(read_end, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(read_end);
  auto waited = wait_process(child);
  if (auto* error = std::get_if<std::string>(&waited)) return *error;
  run.exit_code = std::get<int>(waited);
  return run;
}

PollResult poll_process(ChildProcess& process) {
  if (process.pid <= 0) return PollFailed{os_error_description(ECHILD)};
  int status = 0;
  pid_t r = -1;
  do {
    r = ::waitpid(process.pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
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
  // Reaped in the background so the frame never waits and no zombie is left behind. Until it is
  // reaped the pid cannot be reused, so the late SIGKILL can only reach this child.
  start_background([pid] {
    const auto deadline = std::chrono::steady_clock::now() + kTerminateGrace;
    int status = 0;
    for (;;) {
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid || (r < 0 && errno != EINTR)) return;
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
}

void release_process(ChildProcess& process) { process.pid = -1; }

bool watch_exit(const ChildProcess& process, std::function<void()> on_exit) {
  if (process.pid <= 0) return false;
  // A pidfd becomes readable when the process ends and does not reap it: the owner's
  // waitpid(WNOHANG) stays the only one to collect the exit status.
  // Called through syscall(): glibc 2.36's <sys/pidfd.h> cannot be used from C++.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
  if (fd < 0) return false;  // an older kernel
  const auto not_started = start_background([fd, on_exit = std::move(on_exit)] {
    pollfd entry{fd, POLLIN, 0};
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
    ::close(fd);
    on_exit();
  });
  if (not_started) ::close(fd);
  return !not_started;
}

}  // namespace platform

}  // namespace orbe
