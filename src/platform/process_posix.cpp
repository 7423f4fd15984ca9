// Child processes on POSIX systems, started with vfork and exec (the child borrows our memory
// until exec, so starting mpv from the GUI thread or curl from a job thread costs little even in a
// large process). Between vfork and exec the child only makes system calls on memory prepared
// here beforehand. On Linux every child asks to be killed when the thread that started it ends,
// so none outlives us, however we end.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/background.h"
#include "platform/process.h"

extern char** environ;

namespace orbe {

namespace platform {
namespace {

// The reapers of terminated children still running, so shutdown can wait for them.
std::mutex g_reapers_mutex;
std::condition_variable g_reapers_done;
int g_reapers = 0;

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

// The descriptors one child gets, released in one place.
struct SpawnSetup {
  int stdin_pipe[2] = {-1, -1};
  int stdout_pipe[2] = {-1, -1};
  int null_in = -1;
  int null_out = -1;

  SpawnSetup() = default;
  ~SpawnSetup() {
    for (int& fd : stdin_pipe) close_fd(fd);
    for (int& fd : stdout_pipe) close_fd(fd);
    close_fd(null_in);
    close_fd(null_out);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The program to exec: a path as given, or a bare name looked up on PATH here, before vfork, so
// that the child has nothing to search. Empty when no executable file of that name is found.
std::string resolve_program(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', at), folders.size());
    std::string folder = folders.substr(at, end - at);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// Closes every descriptor from `first` up, with system calls only (safe after vfork).
void close_from(int first) {
#if defined(__linux__) && defined(SYS_close_range)
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
#endif
  const long top = ::sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd < (top > 0 ? top : 1024); ++fd) ::close(static_cast<int>(fd));
}

// What the child needs between vfork and exec, all prepared beforehand.
struct ExecPlan {
  const char* program;
  char* const* argv;
  int streams[3];  // the descriptors for standard input, output and error; -1 keeps ours
  pid_t parent;
};

// Starts the child. Returns its pid, or -1 with `error` set; a child that could not exec has
// ended with `error` set (it shares our memory until exec, so it writes the value for us).
pid_t vfork_exec(const ExecPlan& plan, int& error) {
  // The child starts with no blocked signals and default handlers, whatever the calling thread
  // had (a job thread, the stdin feeder's blocked SIGPIPE, an ignored SIGPIPE). Until it has reset
  // its handlers no signal may reach it, so every signal is blocked around vfork.
  sigset_t all;
  sigfillset(&all);
  sigset_t caller_mask;
  pthread_sigmask(SIG_SETMASK, &all, &caller_mask);
  volatile int child_error = 0;
  const pid_t pid = ::vfork();
  if (pid == 0) {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      if (signal_number == SIGKILL || signal_number == SIGSTOP) continue;
      ::sigaction(signal_number, &defaults, nullptr);
    }
#ifdef __linux__
    // Killed when the thread that started it ends, which covers our own death, however it comes.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != plan.parent) ::_exit(127);  // we died before the request took effect
#endif
    for (int stream = 0; stream < 3; ++stream) {
      if (plan.streams[stream] < 0) continue;
      if (::dup2(plan.streams[stream], stream) < 0) {
        child_error = errno;
        ::_exit(127);
      }
    }
    // Nothing but the three standard streams reaches the child, not even descriptors that some
    // library opened without close-on-exec.
    close_from(STDERR_FILENO + 1);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.program, plan.argv, environ);
    child_error = errno;
    ::_exit(127);
  }
  const int vfork_error = errno;
  pthread_sigmask(SIG_SETMASK, &caller_mask, nullptr);
  error = pid < 0 ? vfork_error : child_error;
  return pid;
}

// Starts the child; with capture, *read_end receives the read end of its standard output.
std::variant<ChildProcess, std::string> spawn(const SpawnRequest& request, int* capture_read_end) {
  const std::string program = resolve_program(request.program);
  if (program.empty()) return os_error_description(ENOENT);
  std::vector<std::string> argv_text;
  argv_text.reserve(request.args.size() + 1);
  argv_text.push_back(request.program);
  argv_text.insert(argv_text.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  // Everything is opened close-on-exec: only what the child duplicates onto its standard streams
  // survives exec, so children started at the same time by other threads never hold them open.
  int child_in = -1;
  int child_out = -1;
  int child_err = -1;
  if (request.stdin_mode == StdinMode::Null || request.stdout_mode == OutputMode::Null ||
      request.stderr_mode == OutputMode::Null) {
    setup.null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    setup.null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (setup.null_in < 0 || setup.null_out < 0) return os_error_description(errno);
  }
  if (request.stdin_mode == StdinMode::Null) {
    child_in = setup.null_in;
  } else if (request.stdin_mode == StdinMode::Data) {
    if (::pipe2(setup.stdin_pipe, O_CLOEXEC) != 0) return os_error_description(errno);
    child_in = setup.stdin_pipe[0];
  }
  if (capture_read_end != nullptr) {
    if (::pipe2(setup.stdout_pipe, O_CLOEXEC) != 0) return os_error_description(errno);
    child_out = setup.stdout_pipe[1];
  } else if (request.stdout_mode == OutputMode::Null) {
    child_out = setup.null_out;
  }
  if (request.stderr_mode == OutputMode::Null) child_err = setup.null_out;

  const ExecPlan plan{program.c_str(), argv.data(), {child_in, child_out, child_err}, ::getpid()};
  int exec_error = 0;
  const pid_t pid = vfork_exec(plan, exec_error);
  if (pid < 0) return os_error_description(exec_error);
  if (exec_error != 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return os_error_description(exec_error);
  }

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

// Waits up to `grace` for the child to end after SIGTERM, then kills it; reaps it either way.
void reap_after_terminate(pid_t pid, std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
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
  {
    std::lock_guard lock(g_reapers_mutex);
    ++g_reapers;
  }
  const auto not_started = start_background([pid] {
    reap_after_terminate(pid, kTerminateGrace);
    std::lock_guard lock(g_reapers_mutex);
    if (--g_reapers == 0) g_reapers_done.notify_all();
  });
  if (not_started) {
    // No thread to spare: the same stop, waited for here.
    {
      std::lock_guard lock(g_reapers_mutex);
      --g_reapers;
    }
    reap_after_terminate(pid, kTerminateGrace);
  }
}

void terminate_and_wait(ChildProcess& process, std::chrono::milliseconds grace) {
  const pid_t pid = process.pid;
  process.pid = -1;
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  reap_after_terminate(pid, grace);
}

void finish_terminations() {
  std::unique_lock lock(g_reapers_mutex);
  g_reapers_done.wait(lock, [] { return g_reapers == 0; });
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
