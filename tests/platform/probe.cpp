#include "probe.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/folders.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/text_win32.h"
#endif

using namespace orbe;

namespace probe {

std::string file_name() {
#ifdef _WIN32
  return "orbe_probe_child.exe";
#else
  return "orbe_probe_child";
#endif
}

std::filesystem::path program() {
  const auto self = platform::executable_path();
  return self ? self->parent_path() / file_name() : std::filesystem::path(file_name());
}

Session::Session(const std::filesystem::path& record, const std::string& modes)
    : record_(record),
      record_variable_("ORBE_PROBE_RECORD", platform::path_to_text(record)),
      mode_variable_("ORBE_PROBE_MODE", modes) {}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void sleep_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

std::optional<Record> Session::read(std::chrono::seconds bound) const {
  if (!eventually([&] { return std::filesystem::exists(record_); }, bound)) return std::nullopt;
  auto sibling = [&](const char* suffix) {
    auto p = record_;
    p += suffix;
    return p;
  };
  Record r;
  const std::string joined = read_whole(record_);
  std::size_t start = 0;
  // Every argument ends in a NUL, so empty ones survive: "a", NUL, NUL gives "a" and "".
  for (std::size_t i = 0; i < joined.size(); ++i) {
    if (joined[i] == '\0') {
      r.args.push_back(joined.substr(start, i - start));
      start = i + 1;
    }
  }
  r.exe = read_whole(sibling(".exe"));
  r.streams = read_whole(sibling(".std"));
  r.console = read_whole(sibling(".console"));
  // No file means the child was not told to read input, unlike empty input.
  if (std::filesystem::exists(sibling(".stdin"))) r.stdin_data = read_whole(sibling(".stdin"));
  return r;
}

}  // namespace probe
