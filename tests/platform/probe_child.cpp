// A stand-in child program for the process tests. It records what it was given and then acts as
// told by ORBE_PROBE_MODE, a comma-separated list of:
//   stdin        read standard input to its end and record it
//   print-args   write each argument and a line feed to standard output
//   exit=N       end with exit status N (default 0)
//   sleep        wait (up to ten minutes) until ended from outside
//   ignore-term  (POSIX) ignore SIGTERM, so only SIGKILL ends it
//   spawn-child  start a child of its own, a copy of itself, through the platform layer, acting
//                as ORBE_PROBE_CHILD_MODE says and recording at <record>.child; its system id
//                goes to <record>.child-pid
// Records go to files beside ORBE_PROBE_RECORD (a path): <record>.exe (its own path), .std (what
// its three standard streams are: null, pipe or other), .console (Windows: whether it has a
// console window), .stdin, and last <record> itself: the arguments after the program name, each
// ended by a NUL byte. The arguments are read back as the system gives them to a program: argv
// on POSIX, CommandLineToArgvW(GetCommandLineW()) on Windows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h:
#include <shellapi.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
std::string narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}
std::wstring widen(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
  return out;
}
std::string env(const char* name) {
  const wchar_t* value = _wgetenv(widen(name).c_str());
  return value ? narrow(value) : std::string();
}
std::filesystem::path as_path(const std::string& text) { return std::filesystem::path(widen(text)); }

std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(narrow(list[i]));
  LocalFree(list);
  return out;
}
std::string own_path() {
  wchar_t buffer[4096];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, 4096);
  buffer[n < 4096 ? n : 4095] = L'\0';
  return narrow(buffer);
}
const char* stream_kind(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return "none";
  const DWORD type = GetFileType(h);
  if (type == FILE_TYPE_PIPE) return "pipe";
  DWORD mode = 0;
  if (type == FILE_TYPE_CHAR && !GetConsoleMode(h, &mode)) return "null";
  return "other";
}
std::string streams() {
  return std::string(stream_kind(STD_INPUT_HANDLE)) + " " + stream_kind(STD_OUTPUT_HANDLE) + " " +
         stream_kind(STD_ERROR_HANDLE);
}
#else
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
std::filesystem::path as_path(const std::string& text) { return std::filesystem::path(text); }
std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }
std::string own_path() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}
const char* stream_kind(int fd) {
  struct stat info {};
  struct stat null_device {};
  if (fstat(fd, &info) != 0) return "none";
  if (S_ISFIFO(info.st_mode)) return "pipe";
  if (S_ISCHR(info.st_mode) && stat("/dev/null", &null_device) == 0 && info.st_rdev == null_device.st_rdev)
    return "null";
  return "other";
}
std::string streams() { return std::string(stream_kind(0)) + " " + stream_kind(1) + " " + stream_kind(2); }
#endif

bool has(const std::string& modes, const std::string& word) {
  std::stringstream list(modes);
  std::string item;
  while (std::getline(list, item, ','))
    if (item == word) return true;
  return false;
}

int exit_code(const std::string& modes) {
  std::stringstream list(modes);
  std::string item;
  while (std::getline(list, item, ','))
    if (item.rfind("exit=", 0) == 0) return std::atoi(item.c_str() + 5);
  return 0;
}

void write_whole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  _wputenv_s(widen(name).c_str(), widen(value).c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// Starts the copy of itself and records its id; the copy is never waited for.
void spawn_child(const std::string& record) {
  set_env("ORBE_PROBE_MODE", env("ORBE_PROBE_CHILD_MODE"));
  set_env("ORBE_PROBE_RECORD", record + ".child");
  orbe::platform::SpawnRequest request;
  request.program = own_path();
  request.stdin_mode = orbe::platform::StdinMode::Null;
  auto started = orbe::platform::spawn_process(request);
  auto* child = std::get_if<orbe::platform::ChildProcess>(&started);
  if (child == nullptr) return;
#ifdef _WIN32
  const long id = static_cast<long>(GetProcessId(static_cast<HANDLE>(child->process)));
#else
  const long id = static_cast<long>(child->pid);
#endif
  write_whole(as_path(record + ".child-pid.tmp"), std::to_string(id));
  std::filesystem::rename(as_path(record + ".child-pid.tmp"), as_path(record + ".child-pid"));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string modes = env("ORBE_PROBE_MODE");
  const std::string record = env("ORBE_PROBE_RECORD");
  const auto args = arguments(argc, argv);
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  if (has(modes, "ignore-term")) signal(SIGTERM, SIG_IGN);
#endif

  if (!record.empty()) {
    const auto base = as_path(record);
    auto sibling = [&](const char* suffix) {
      auto p = base;
      p += suffix;
      return p;
    };
    write_whole(sibling(".exe"), own_path());
    write_whole(sibling(".std"), streams());
#ifdef _WIN32
    // With CREATE_NO_WINDOW a console program gets a console of its own that has no window; without
    // it, the child of a console program would share its parent's console (and window).
    DWORD attached[8] = {};
    const DWORD sharing = GetConsoleProcessList(attached, 8);
    write_whole(sibling(".console"), std::string(GetConsoleWindow() != nullptr ? "window" : "no-window") +
                                         (sharing == 1 ? " own" : " shared"));
#endif
    if (has(modes, "stdin")) {
      std::ostringstream in;
      in << std::cin.rdbuf();
      write_whole(sibling(".stdin"), in.str());
    }
    std::string joined;
    for (const auto& a : args) joined += a + '\0';
    // Written under another name and renamed, so a test that sees the file sees all of it.
    write_whole(sibling(".tmp"), joined);
    std::filesystem::rename(sibling(".tmp"), base);
  }
  if (has(modes, "spawn-child")) spawn_child(record);
  if (has(modes, "print-args")) {
    for (const auto& a : args) std::cout << a << '\n';
    std::cout.flush();
  }
  if (has(modes, "sleep")) {
    for (int i = 0; i < 6000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return exit_code(modes);
}
