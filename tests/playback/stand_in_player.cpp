// A stand-in for mpv in the playback tests. Whatever it is started with, it first records what it
// read on its standard input (up to its end) in launches/<pid>.stdin, then its arguments,
// NUL-separated, in launches/<pid>.args beside itself; then it behaves as the file stand-in.txt
// beside it says:
//   exit N          ends at once with code N
//   live S exit N   lives S seconds, then ends with code N
//   forever         never ends by itself (while the test that started it lives)
//   forever silent  the same, serving no control address
// Given --input-ipc-server=ADDRESS (and not told to exit at once) it also serves that address as
// mpv does, from a thread: every line a client sends is appended to ipc/<pid>.lines beside it,
// and it answers like a player of a film with two audio tracks and a subtitle track: each request
// gets its reply, an observed property its value, a property set its change event. "--volume=N"
// and "--mute=yes" set the starting values, as for mpv.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <vector>

#include "fake_ipc_server.h"
#include "playback/json_value.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <unistd.h>
#endif

using namespace orbe;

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

// The player's side of the control connection.
struct FakePlayer {
  bool pause = false;
  double volume = 100;
  bool mute = false;
  int aid = 1;
  int sid = 0;

  std::string value_of(const std::string& name) const {
    if (name == "pause") return pause ? "true" : "false";
    if (name == "mute") return mute ? "true" : "false";
    if (name == "volume") return std::to_string(volume);
    if (name == "seekable") return "true";
    if (name == "track-list") {
      auto flag = [](bool b) { return b ? "true" : "false"; };
      return std::string("[{\"id\":1,\"type\":\"video\",\"selected\":true},") +
             "{\"id\":1,\"type\":\"audio\",\"lang\":\"por\",\"selected\":" + flag(aid == 1) + "}," +
             "{\"id\":2,\"type\":\"audio\",\"lang\":\"eng\",\"title\":\"Comentários\",\"selected\":" + flag(aid == 2) +
             "}," + "{\"id\":1,\"type\":\"sub\",\"lang\":\"por\",\"selected\":" + flag(sid == 1) + "}]";
    }
    return "null";
  }

  static std::string event(const std::string& name, const std::string& data) {
    return "{\"event\":\"property-change\",\"name\":" + json_quote(name) + ",\"data\":" + data + "}\n";
  }

  // The answer to one line: the reply, then any change event.
  std::string answer(const std::string& line) {
    const auto message = parse_json(line);
    if (!message) return "{\"error\":\"invalid parameter\"}\n";
    const JsonValue& id = (*message)["request_id"];
    const std::string reply =
        "{\"request_id\":" + std::to_string(id.number() ? static_cast<long long>(*id.number()) : 0) +
        ",\"error\":\"success\"}\n";
    const JsonArray* command = (*message)["command"].array();
    if (command == nullptr || command->empty() || !command->front().text()) return reply;
    const std::string& name = *command->front().text();
    if (name == "observe_property" && command->size() == 3 && (*command)[2].text())
      return reply + event(*(*command)[2].text(), value_of(*(*command)[2].text()));
    if (name == "set_property" && command->size() == 3 && (*command)[1].text()) {
      const std::string& property = *(*command)[1].text();
      const JsonValue& v = (*command)[2];
      if (property == "pause" && v.boolean()) pause = *v.boolean();
      if (property == "mute" && v.boolean()) mute = *v.boolean();
      if (property == "volume" && v.number()) volume = *v.number();
      if (property == "aid" && v.number()) aid = static_cast<int>(*v.number());
      if (property == "sid") sid = v.number() ? static_cast<int>(*v.number()) : 0;
      const bool track = property == "aid" || property == "sid";
      return reply + event(track ? "track-list" : property, value_of(track ? "track-list" : property));
    }
    return reply;
  }
};

void serve(const std::string& address, FakePlayer player, const fs::path& record) {
  FakeIpcServer server(address);
  std::size_t recorded = 0;
  for (;;) {
    if (!server.accept()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    const bool open = server.read();
    for (; recorded < server.received.size(); ++recorded) {
      const std::string& line = server.received[recorded];
      {
        std::ofstream out(record, std::ios::binary | std::ios::app);
        out << line << '\n';
      }
      server.write(player.answer(line));
    }
    if (!open) server.drop_client();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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

  FakePlayer player;
  std::string address;
  for (const auto& arg : arguments(argc, argv)) {
    const std::string_view a(arg);
    if (a.rfind("--input-ipc-server=", 0) == 0) address = arg.substr(19);
    if (a.rfind("--volume=", 0) == 0) player.volume = std::stod(arg.substr(9));
    if (a == "--mute=yes") player.mute = true;
  }
  if (!address.empty() && !(word == "forever" && (in >> word) && word == "silent")) {
    fs::create_directories(folder / "ipc", ec);
    const fs::path lines = folder / "ipc" / (std::to_string(own_pid()) + ".lines");
    std::thread(serve, address, player, lines).detach();
  }
  if (word == "live") {
    double seconds = 0;  // the rest of "live S exit N"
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
