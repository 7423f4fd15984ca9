#pragma once
// Child processes: start, poll without blocking, wait, terminate.
// Win32: CreateProcessW with CREATE_NO_WINDOW, every child in one job object that kills them all
// when our process ends. POSIX: vfork and exec, every child asked to be killed when we die.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orbe {

namespace platform {

struct ChildProcess {
#ifdef _WIN32
  void* process = nullptr;  // HANDLE
  void* thread = nullptr;   // HANDLE
#else
  int pid = -1;
#endif
};

enum class StdinMode {
  Inherit,  // the child shares our standard input
  Null,     // the child reads an empty standard input (/dev/null or NUL)
  Data,     // the child reads SpawnRequest::stdin_data, then end of file
};

enum class OutputMode {
  Inherit,  // the child writes to our standard output / error
  Null,     // the child's output is thrown away (/dev/null or NUL)
};

struct SpawnRequest {
  // A path, or a bare name found by the system's program search (PATH; on Windows the usual
  // CreateProcessW search, which also adds ".exe").
  std::string program;
  std::vector<std::string> args;  // arguments after the program name, each passed as one
  StdinMode stdin_mode = StdinMode::Inherit;
  std::string stdin_data;  // for StdinMode::Data; written from a helper thread, so any size is fine
  OutputMode stdout_mode = OutputMode::Inherit;
  OutputMode stderr_mode = OutputMode::Inherit;
};

// On failure, the system's description: "<message> (os error N)".
// The child does not outlive us: on Linux it is killed when the thread that started it ends (so
// start a child from a thread that lives at least as long as the child should, as the GUI thread
// does for mpv and a job thread, which waits for it, for curl); on Windows it is in a job object
// that kills its processes when our process ends.
std::variant<ChildProcess, std::string> spawn_process(const SpawnRequest& request);

struct StillRunning {};
struct Exited {
  int code = 0;  // exit status; for a POSIX child killed by a signal, 128 + the signal number
};
struct PollFailed {
  std::string description;
};
using PollResult = std::variant<StillRunning, Exited, PollFailed>;

// Non-blocking: has the child ended? Once it returns Exited the POSIX child is reaped (ask no
// more); a Win32 child keeps its handles until release_process.
PollResult poll_process(ChildProcess& process);

// Blocks until the child ends; returns its exit status, or the description of the failure.
std::variant<int, std::string> wait_process(ChildProcess& process);

// Asks the system to end the child (TerminateProcess(h, 1) / SIGTERM) without waiting for it, and
// releases the handles. A POSIX child is reaped in the background so it never lingers as a zombie,
// and is killed (SIGKILL) if it has not ended a short grace period after SIGTERM. Errors are
// ignored. The ChildProcess is empty afterwards.
void terminate_and_release(ChildProcess& process);

// How long a terminated child may take to end after the request to terminate before it is killed.
inline constexpr std::chrono::milliseconds kTerminateGrace{2000};

// The same stop, but waited for: terminate, give the child `grace` to end, then kill it and reap
// it. Blocks for at most about `grace`. The ChildProcess is empty afterwards.
void terminate_and_wait(ChildProcess& process, std::chrono::milliseconds grace = kTerminateGrace);

// Blocks until every child handed to terminate_and_release has ended (killed after its grace if
// need be), so that none outlives us at shutdown.
void finish_terminations();

// Releases the handles of a child that has been seen to end (poll/wait returned Exited).
void release_process(ChildProcess& process);

// Runs `on_exit` on a background thread once the child has ended (pidfd / a duplicated process
// handle). The watch never reaps the child, so poll/wait stay the only ones to collect its exit
// status, and the ChildProcess may be released at any time. False when the system cannot watch
// it (an older kernel, no thread to be had): the end is then only seen by polling.
bool watch_exit(const ChildProcess& process, std::function<void()> on_exit);

struct CapturedRun {
  int exit_code = 0;   // as Exited::code
  std::string output;  // everything the child wrote to its standard output
};
// Runs a child to its end with its standard output captured (request.stdout_mode is not used).
// Blocks; on failure to start, the system's description as for spawn_process.
std::variant<CapturedRun, std::string> run_captured(const SpawnRequest& request);

// The null device's name as a child program takes it in its arguments: "/dev/null" or "NUL".
const char* null_device_name();

// A program's file name as it is started by name: `name` itself, or `name` + ".exe" on Windows.
std::string program_file_name(const std::string& name);

// "<system message> (os error N)" for a system error code (errno or GetLastError).
std::string os_error_description(int code);

}  // namespace platform

}  // namespace orbe
