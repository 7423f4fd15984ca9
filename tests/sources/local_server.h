#pragma once
// The tests' HTTP server (tests/support/http_server.py) as a child process on 127.0.0.1, with a
// folder of its own for the files it serves and a log of the requests it received.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace testing_support {

struct ServerRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string user_agent;
};

class LocalServer {
 public:
  // Starts the server; `started()` tells whether it printed its port in time.
  explicit LocalServer(std::string xtream_user = "", std::string xtream_password = "");
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  bool started() const { return port_ != 0; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string url(std::string_view path) const;
  // A file served under /files/<name>.
  void put_file(const std::string& name, const std::string& bytes) const;
  // Every request received so far, in order.
  std::vector<ServerRequest> requests() const;
  // Opens /gate/<key>/... (a GET of /release/<key> through a plain socket).
  bool release(const std::string& key) const;
  // Ends the server at once (SIGKILL): open connections are cut.
  void kill();

 private:
  TempDir dir_;
  int pid_ = -1;
  int port_ = 0;
};

// Waits, checking every few milliseconds, until `done` holds or the bound passes.
template <typename Done>
bool wait_until(Done done, int bound_ms = 30000);

}  // namespace testing_support

#include <chrono>
#include <thread>

template <typename Done>
bool testing_support::wait_until(Done done, int bound_ms) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
