// A stand-in for curl: records its arguments and standard input, then acts out the behaviour named
// in ORBE_CURL_ACT on the files given with -D (response headers) and -o (body).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "curl_stand_in.h"

namespace {

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

long own_pid() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}

void record(const std::vector<std::string>& args, const std::string& input) {
  const char* folder = std::getenv(testing_support::kCurlRecordVariable);
  if (folder == nullptr) return;
  const std::filesystem::path base(folder);
  int run = 1;
  while (std::filesystem::exists(base / ("run-" + std::to_string(run) + ".args"))) ++run;
  std::string lines;
  for (const auto& arg : args) lines += arg + "\n";
  write_text((base / ("run-" + std::to_string(run) + ".stdin")).string(), input);
  write_text((base / ("run-" + std::to_string(run) + ".pid")).string(), std::to_string(own_pid()));
  write_text((base / ("run-" + std::to_string(run) + ".args")).string(), lines);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  const std::vector<std::string> args(argv, argv + argc);
  std::string input;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) input.append(buffer, got);
  record(args, input);

  bool probe = false;
  std::string headers;
  std::string output;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-I") probe = true;
    if (args[i] == "-D" && i + 1 < args.size()) headers = args[++i];
    if (args[i] == "-o" && i + 1 < args.size()) output = args[++i];
  }
  const char* act_variable = std::getenv(testing_support::kCurlActVariable);
  const std::string act = act_variable != nullptr ? act_variable : "ok";
  const std::string body = testing_support::kStandInBody;

  if (probe) {
    const bool refused = act == "refuse";
    if (!headers.empty())
      write_text(headers, refused ? "HTTP/1.1 404 Not Found\r\n\r\n"
                                  : "HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\n\r\n");
    return refused ? 22 : 0;
  }
  if (act == "refuse") return 22;
  if (act == "fail-download") {
    if (!output.empty()) write_text(output, body.substr(0, body.size() / 2));
    return 22;
  }
  if (act == "hang") {
    // Half the body, then nothing, and deaf to the request to terminate: only a kill ends it
    // (or, should a test leave it behind, the bound below).
#ifndef _WIN32
    signal(SIGTERM, SIG_IGN);
#endif
    if (!output.empty()) write_text(output, body.substr(0, body.size() / 2));
    std::this_thread::sleep_for(std::chrono::seconds(120));
    return 0;
  }
  if (!output.empty()) write_text(output, body);
  return 0;
}
