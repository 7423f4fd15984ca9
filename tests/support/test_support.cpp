/*
 * Gives the tests temporary folders, environment overrides, whole-file reading and writing,
 * process checks and UTF-8 decoding. The two guard classes act in their constructors and undo it
 * in their destructors, so each must outlive the code that depends on it. Outside Windows the
 * process checks parse the stat text under /proc through read_file, and count on its empty result
 * for a process that is gone.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/utf8.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>

#include "platform/text_win32.h"

using orbe::platform::utf8_to_wide;
using orbe::platform::wide_to_utf8;
#endif

namespace testing_support {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("orbe-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::error_code ec;
    // True only when this call made the folder, so a name already taken leads to another draw and
    // no two objects share a folder.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

namespace {
void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // The wide form keeps non-ASCII values intact whatever the code page is.
  _wputenv_s(utf8_to_wide(name).c_str(), value ? utf8_to_wide(*value).c_str() : L"");
#else
  // An empty string still sets the variable here; only nullopt removes it.
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
#endif
}

std::optional<std::string> get_env(const std::string& name) {
#ifdef _WIN32
  if (const wchar_t* old = _wgetenv(utf8_to_wide(name).c_str())) return wide_to_utf8(old);
#else
  // Copied at once, because a later setenv or unsetenv may invalidate the pointer.
  if (const char* old = std::getenv(name.c_str())) return std::string(old);
#endif
  return std::nullopt;
}
}  // namespace

// name_ must stay declared before previous_, whose initialiser reads it.
ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name), previous_(get_env(name_)) {
  set_env(name_, value);
}

ScopedEnv::~ScopedEnv() { set_env(name_, previous_); }

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool process_running(long id) {
#ifdef _WIN32
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (h == nullptr) return false;
  // A process handle becomes signalled at exit, so a zero wait that times out means it still runs.
  const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return alive;
#else
  const std::string stat = read_file("/proc/" + std::to_string(id) + "/stat");
  // The command may itself contain ") ", so the last one counts: in "42 (sh) S 1" it is at 6 and
  // the state letter at 8.
  const auto close = stat.rfind(") ");
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
#endif
}

#ifndef _WIN32
std::vector<ProcChild> children_named(std::string_view name) {
  std::vector<ProcChild> out;
  const std::string self = std::to_string(::getpid());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string stat = read_file(entry.path() / "stat");
    const auto open = stat.find(" (");
    const auto close = stat.rfind(") ");
    // Entries that are no process, or have ended since the listing, stop here.
    if (open == std::string::npos || close == std::string::npos) continue;
    if (std::string_view(stat).substr(open + 2, close - open - 2) != name) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == self && !state.empty()) out.push_back({entry.path(), state[0]});
  }
  return out;
}
#endif

std::vector<char32_t> code_points(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const orbe::platform::DecodedCodePoint d = orbe::platform::decode_utf8(utf8, i);
    out.push_back(d.code_point);
    // The decoder's length must be at least 1, or this loop would not end.
    i += d.length;
  }
  return out;
}

}  // namespace testing_support
