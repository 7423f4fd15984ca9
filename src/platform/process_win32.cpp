// Child processes on Windows: CreateProcessW with CREATE_NO_WINDOW (curl and mpv are console
// programs and would otherwise open a console window), a command line quoted so that the child's
// CommandLineToArgvW (or C runtime) gives back exactly our arguments, and standard handles passed
// through an explicit inheritance list so that no child ever holds another child's pipe.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/background.h"
#include "platform/process.h"
#include "platform/text_win32.h"

namespace orbe {

namespace platform {
namespace {

// Appends one argument in the form CommandLineToArgvW reads back unchanged: bare when it has no
// blank or quote; otherwise in quotes, with each quote preceded by a backslash and each run of
// backslashes doubled when a quote (inner, or the closing one) follows it.
void append_argument(std::wstring& line, std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

bool has_folder(std::string_view program) { return program.find_first_of("\\/:") != std::string_view::npos; }

void close_handle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// The handles given to one child, all inheritable, closed in our process once it has started.
struct ChildHandles {
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  HANDLE err = nullptr;
  HANDLE stdin_writer = nullptr;   // our end of the stdin pipe
  HANDLE stdout_reader = nullptr;  // our end of the captured stdout
  ChildHandles() = default;
  ChildHandles(const ChildHandles&) = delete;
  ChildHandles& operator=(const ChildHandles&) = delete;
  ~ChildHandles() {
    close_handle(in);
    close_handle(out);
    close_handle(err);
    close_handle(stdin_writer);
    close_handle(stdout_reader);
  }
};

HANDLE inheritable_copy(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

HANDLE open_null_device(bool for_writing) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE h = CreateFileW(L"NUL", for_writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// A pipe whose child end is inheritable and whose end for us is not.
bool make_pipe(HANDLE& child_end, HANDLE& our_end, bool child_reads) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) return false;
  HANDLE& ours = child_reads ? write_end : read_end;
  HANDLE& theirs = child_reads ? read_end : write_end;
  child_end = inheritable_copy(theirs);
  close_handle(theirs);
  our_end = ours;
  if (child_end == nullptr) {
    close_handle(our_end);
    return false;
  }
  return true;
}

// Feeds the child's standard input from a thread of its own, so that a child that reads slowly
// or not at all never holds up the caller; the write fails once the child has gone.
void feed_stdin(HANDLE pipe, std::string data) {
  const auto not_started = start_background([pipe, data = std::move(data)] {
    std::size_t done = 0;
    while (done < data.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 20));
      DWORD written = 0;
      if (!WriteFile(pipe, data.data() + done, chunk, &written, nullptr) || written == 0) break;
      done += written;
    }
    CloseHandle(pipe);
  });
  // Without a thread the child reads an empty input rather than waiting for ever.
  if (not_started) CloseHandle(pipe);
}

std::string last_error_description() { return os_error_description(static_cast<int>(GetLastError())); }

// The job object every child is put in. Its one handle is ours and is never closed by hand: when
// our process ends, however it ends, the system closes it and kills every process still in it.
HANDLE children_job() {
  static const HANDLE job = [] {
    HANDLE created = CreateJobObjectW(nullptr, nullptr);
    if (created == nullptr) return HANDLE{nullptr};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(created);
      return HANDLE{nullptr};
    }
    return created;
  }();
  return job;
}

std::variant<ChildProcess, std::string> spawn(const SpawnRequest& request, HANDLE* capture_reader) {
  ChildHandles handles;
  switch (request.stdin_mode) {
    case StdinMode::Inherit:
      handles.in = inheritable_copy(GetStdHandle(STD_INPUT_HANDLE));
      break;
    case StdinMode::Null:
      handles.in = open_null_device(false);
      if (handles.in == nullptr) return last_error_description();
      break;
    case StdinMode::Data:
      if (!make_pipe(handles.in, handles.stdin_writer, true)) return last_error_description();
      break;
  }
  if (capture_reader != nullptr) {
    if (!make_pipe(handles.out, handles.stdout_reader, false)) return last_error_description();
  } else if (request.stdout_mode == OutputMode::Null) {
    handles.out = open_null_device(true);
    if (handles.out == nullptr) return last_error_description();
  } else {
    handles.out = inheritable_copy(GetStdHandle(STD_OUTPUT_HANDLE));
  }
  if (request.stderr_mode == OutputMode::Null) {
    handles.err = open_null_device(true);
    if (handles.err == nullptr) return last_error_description();
  } else {
    handles.err = inheritable_copy(GetStdHandle(STD_ERROR_HANDLE));
  }

  // The child inherits these handles and nothing else.
  std::vector<HANDLE> inherited;
  for (HANDLE h : {handles.in, handles.out, handles.err})
    if (h != nullptr) inherited.push_back(h);
  std::vector<unsigned char> list_memory;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  if (!inherited.empty()) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    list_memory.resize(size);
    list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return last_error_description();
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                   inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
      const std::string error = last_error_description();
      DeleteProcThreadAttributeList(list);
      return error;
    }
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.in;
  startup.StartupInfo.hStdOutput = handles.out;
  startup.StartupInfo.hStdError = handles.err;
  startup.lpAttributeList = list;

  // The program comes first, always quoted (a file name holds no quote, so no escaping is needed).
  // Without a folder it is found by the system's search (the program's folder, the current and
  // system folders, then PATH, with ".exe" added when there is no extension).
  const std::wstring program = utf8_to_wide(request.program);
  std::wstring line = L"\"" + program + L"\"";
  for (const auto& arg : request.args) {
    line += L' ';
    append_argument(line, utf8_to_wide(arg));
  }

  PROCESS_INFORMATION info{};
  // Started suspended, so that it is in the job before it runs (and before it starts anything).
  const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | (list != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL created =
      CreateProcessW(has_folder(request.program) ? program.c_str() : nullptr, line.data(), nullptr, nullptr,
                     list != nullptr ? TRUE : FALSE, flags, nullptr, nullptr, &startup.StartupInfo, &info);
  const DWORD error = GetLastError();
  if (list != nullptr) DeleteProcThreadAttributeList(list);
  if (!created) return os_error_description(static_cast<int>(error));
  // Without a job (none could be made, or we already run in one that forbids it) the child still
  // runs; it is then only stopped by terminate_and_release or its own end.
  if (const HANDLE job = children_job()) AssignProcessToJobObject(job, info.hProcess);
  ResumeThread(info.hThread);

  if (handles.stdin_writer != nullptr) {
    if (!request.stdin_data.empty()) {
      feed_stdin(handles.stdin_writer, request.stdin_data);
      handles.stdin_writer = nullptr;
    }
  }
  if (capture_reader != nullptr) {
    *capture_reader = handles.stdout_reader;
    handles.stdout_reader = nullptr;
  }
  ChildProcess child;
  child.process = info.hProcess;
  child.thread = info.hThread;
  return child;
}

}  // namespace

std::string os_error_description(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  // System messages end with a line break.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  const std::string text = message.empty() ? std::string("Erro desconhecido") : wide_to_utf8(message);
  return text + " (os error " + std::to_string(code) + ")";
}

std::variant<ChildProcess, std::string> spawn_process(const SpawnRequest& request) { return spawn(request, nullptr); }

const char* null_device_name() { return "NUL"; }

std::string program_file_name(const std::string& name) { return name + ".exe"; }

std::variant<CapturedRun, std::string> run_captured(const SpawnRequest& request) {
  HANDLE reader = nullptr;
  auto started = spawn(request, &reader);
  if (auto* error = std::get_if<std::string>(&started)) return *error;
  auto child = std::get<ChildProcess>(started);

  CapturedRun run;
  char buffer[4096];
  DWORD got = 0;
  // Ends with ERROR_BROKEN_PIPE once the child (and anything it passed the handle on to) is done.
  while (ReadFile(reader, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
  CloseHandle(reader);
  auto waited = wait_process(child);
  release_process(child);
  if (auto* error = std::get_if<std::string>(&waited)) return *error;
  run.exit_code = std::get<int>(waited);
  return run;
}

PollResult poll_process(ChildProcess& process) {
  if (process.process == nullptr) return PollFailed{os_error_description(ERROR_INVALID_HANDLE)};
  const DWORD state = WaitForSingleObject(process.process, 0);
  if (state == WAIT_TIMEOUT) return StillRunning{};
  if (state != WAIT_OBJECT_0) return PollFailed{last_error_description()};
  DWORD code = 0;
  if (!GetExitCodeProcess(process.process, &code)) return PollFailed{last_error_description()};
  return Exited{static_cast<int>(code)};
}

std::variant<int, std::string> wait_process(ChildProcess& process) {
  if (process.process == nullptr) return os_error_description(ERROR_INVALID_HANDLE);
  if (WaitForSingleObject(process.process, INFINITE) != WAIT_OBJECT_0) return last_error_description();
  DWORD code = 0;
  if (!GetExitCodeProcess(process.process, &code)) return last_error_description();
  return static_cast<int>(code);
}

void terminate_and_release(ChildProcess& process) {
  if (process.process != nullptr && !TerminateProcess(process.process, 1) && GetLastError() == ERROR_ACCESS_DENIED) {
    // Refused: the process may have ended already, which is all we wanted. Nothing else to do.
    DWORD code = 0;
    GetExitCodeProcess(process.process, &code);
  }
  release_process(process);
}

void terminate_and_wait(ChildProcess& process, std::chrono::milliseconds grace) {
  // TerminateProcess already ends the child without its consent; the grace bounds the wait for it.
  if (process.process != nullptr && TerminateProcess(process.process, 1))
    WaitForSingleObject(process.process, static_cast<DWORD>(grace.count()));
  release_process(process);
}

// terminate_and_release leaves nothing running that needs waiting for on Windows.
void finish_terminations() {}

void release_process(ChildProcess& process) {
  HANDLE h = process.process;
  close_handle(h);
  h = process.thread;
  close_handle(h);
  process.process = nullptr;
  process.thread = nullptr;
}

bool watch_exit(const ChildProcess& process, std::function<void()> on_exit) {
  // A handle of our own that the thread closes: the process handle itself is closed by whoever
  // releases the child, at any time.
  HANDLE own = nullptr;
  if (process.process == nullptr || !DuplicateHandle(GetCurrentProcess(), static_cast<HANDLE>(process.process),
                                                     GetCurrentProcess(), &own, SYNCHRONIZE, FALSE, 0))
    return false;
  const auto not_started = start_background([own, on_exit = std::move(on_exit)] {
    WaitForSingleObject(own, INFINITE);
    CloseHandle(own);
    on_exit();
  });
  if (not_started) CloseHandle(own);
  return !not_started;
}

}  // namespace platform

}  // namespace orbe
