/*
 * Runs the Python test server as a child process and talks to it in three ways. The constructor
 * starts it and reads the port it prints, from which url() builds addresses. Files to serve and
 * the request log pass through a shared temporary folder, so put_file() and requests() need no
 * connection, while release() sends a real HTTP request to open a gate. kill() ends and reaps the
 * child, and the destructor calls it too.
 */
#include "local_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>

extern char** environ;

namespace testing_support {

LocalServer::LocalServer(std::string xtream_user, std::string xtream_password) {
  std::filesystem::create_directories(dir_ / "root");
  int fds[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; the copy that adddup2
  // makes on descriptor 1 loses the flag, so the server keeps its output.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> args = {"/usr/bin/python3",
                                   ORBE_SOURCE_DIR "/tests/support/http_server.py",
                                   "--root",
                                   (dir_ / "root").string(),
                                   "--log",
                                   (dir_ / "requests.log").string(),
                                   "--xtream-user",
                                   std::move(xtream_user),
                                   "--xtream-password",
                                   std::move(xtream_password)};
  std::vector<char*> argv;
  // argv points into the strings of args, which must not change or go away before the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed next; while it stayed open, a server that died early would
  // never produce end of file below.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return;
  }
  pid_ = pid;
  // The first line of its output is the port; bounded wait.
  std::string line;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limit) {
    pollfd p{fds[0], POLLIN, 0};
    // The short poll lets the loop recheck its deadline even when the server prints nothing.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[64];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (line.find('\n') != std::string::npos) port_ = std::stoi(line);
}

LocalServer::~LocalServer() { kill(); }

void LocalServer::kill() {
  // This guard matters: a pid of -1 would signal every process it may, and 0 the caller's own
  // group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // Waiting reaps the child, so its sockets are closed on return; a signal may interrupt the wait,
  // hence the retry.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

std::string LocalServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LocalServer::put_file(const std::string& name, const std::string& bytes) const {
  write_file(dir_ / "root" / name, bytes);
}

std::vector<ServerRequest> LocalServer::requests() const {
  std::vector<ServerRequest> out;
  std::istringstream log(read_file(dir_ / "requests.log"));
  std::string line;
  while (std::getline(log, line)) {
    ServerRequest r;
    std::istringstream fields(line);
    std::getline(fields, r.method, '\t');
    std::getline(fields, r.target, '\t');
    // Without a tab delimiter this takes the rest of the line.
    std::getline(fields, r.user_agent);
    out.push_back(std::move(r));
  }
  return out;
}

bool LocalServer::release(const std::string& key) const {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // HTTP/1.0 without keep-alive has the server close after answering, which ends the receive loop.
  const std::string request = "GET /release/" + key + " HTTP/1.0\r\n\r\n";
  // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end the
  // test program.
  ok = ok && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  std::string answer;
  char buffer[256];
  for (ssize_t n; ok && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return ok && answer.starts_with("HTTP/1.0 200");
}

}  // namespace testing_support
