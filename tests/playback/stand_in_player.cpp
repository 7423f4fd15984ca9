// A stand-in for mpv in the playback tests. Whatever it is started with, it first records what it
// read on its standard input (up to its end) in launches/<pid>.stdin, then its arguments,
// NUL-separated, in launches/<pid>.args beside itself; then it behaves as the file stand-in.txt
// beside it says:
//   exit N          ends at once with code N
//   live S exit N   lives S seconds, then ends with code N
//   forever         never ends by itself (while the test that started it lives)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <vector>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path own_folder() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return fs::path(std::wstring(buffer, n)).parent_path();
#else
  return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

long own_pid() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}

// The arguments after the program name, as UTF-8.
std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), n, nullptr, nullptr);
    args.push_back(text);
  }
  LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = own_folder();
  std::error_code ec;
  fs::create_directories(folder / "launches", ec);
  const fs::path record = folder / "launches" / (std::to_string(own_pid()) + ".args");
  {
    std::string input;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) input.append(buffer, n);
    std::ofstream out(folder / "launches" / (std::to_string(own_pid()) + ".stdin"), std::ios::binary | std::ios::trunc);
    out << input;
  }
  {
    std::ofstream out(record.string() + ".tmp", std::ios::binary | std::ios::trunc);
    for (const auto& arg : arguments(argc, argv)) out << arg << '\0';
  }
  fs::rename(record.string() + ".tmp", record, ec);

  std::ifstream in(folder / "stand-in.txt");
  std::string word;
  in >> word;
  if (word == "exit") {
    int code = 0;
    in >> code;
    return code;
  }
  if (word == "live") {
    double seconds = 0;
    int code = 0;
    in >> seconds >> word >> code;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return code;
  }
  // Forever, as far as the test goes: a test that crashed must not leave it behind, so it ends
  // once its parent is gone.
#ifndef _WIN32
  const pid_t parent = getppid();
  while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
#else
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
#endif
}
