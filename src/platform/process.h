#pragma once
// Child processes: start, poll without blocking, wait, terminate.
// Win32: CreateProcessW with CREATE_NO_WINDOW. POSIX: posix_spawn.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

struct SpawnRequest {
  std::string program;             // a path, or a bare name looked up in PATH
  std::vector<std::string> args;   // arguments after the program name, each passed as one
  StdinMode stdin_mode = StdinMode::Inherit;
  std::string stdin_data;          // for StdinMode::Data
};

// On failure, the system's description: "<message> (os error N)".
std::variant<ChildProcess, std::string> spawn_process(const SpawnRequest& request);

struct StillRunning {};
struct Exited {
  int code = 0;  // exit status; for a POSIX child killed by a signal, 128 + the signal number
};
struct PollFailed {
  std::string description;
};
using PollResult = std::variant<StillRunning, Exited, PollFailed>;

// Non-blocking: has the child ended? Once it returns Exited the process is reaped.
PollResult poll_process(ChildProcess& process);

// Blocks until the child ends; returns its exit status, or the description of the failure.
std::variant<int, std::string> wait_process(ChildProcess& process);

// Asks the system to end the child (TerminateProcess(h, 1) / SIGTERM) without waiting for it, and
// releases the handles; a POSIX child is reaped in the background so it never lingers as a zombie.
// Errors are ignored. The ChildProcess is empty afterwards.
void terminate_and_release(ChildProcess& process);

// Releases the handles of a child that has been seen to end (poll/wait returned Exited).
void release_process(ChildProcess& process);

// "<system message> (os error N)" for a system error code (errno or GetLastError).
std::string os_error_description(int code);

}  // namespace platform
