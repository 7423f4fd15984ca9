#pragma once
// Small helpers for the test suites.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// Whether the process of that id still runs (a zombie left for its reaper does not).
bool process_running(long id);

#ifndef _WIN32
// The children of this test program whose command is `name`, as their /proc folder and state
// letter ('Z' for a zombie not yet reaped).
struct ProcChild {
  std::filesystem::path proc;
  char state = '?';
};
std::vector<ProcChild> children_named(std::string_view name);
#endif

// The code points of a UTF-8 text (decoded as the program decodes it), and of a UTF-32 one, for
// comparing texts by what they hold.
std::vector<char32_t> code_points(std::string_view utf8);
inline std::vector<char32_t> code_points(std::u32string_view text) { return {text.begin(), text.end()}; }

}  // namespace testing_support
