/*
 * Serves one fixed body over HTTP on the loopback address, whatever path is asked for. The
 * constructor opens the listener and starts a thread that answers connections one at a time and
 * closes each. Replies can be delayed, or held after half the body. The destructor sets stopping_,
 * which the waiting loops watch, and closes the listener only after the thread has ended.
 */
#include "loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LoopbackHttp::LoopbackHttp(std::string body, std::chrono::milliseconds delay) : body_(std::move(body)), delay_(delay) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname reads it back for url().
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
    throw std::runtime_error("bind/listen");
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttp::LoopbackHttp(std::string body, Holding) : LoopbackHttp(std::move(body)) { holding_ = true; }

LoopbackHttp::~LoopbackHttp() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string LoopbackHttp::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttp::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The timeout brings the loop back to stopping_ every 50 ms when nobody connects.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
}

void LoopbackHttp::answer(int connection) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd waiting{connection, POLLIN, 0};
    if (::poll(&waiting, 1, 2000) <= 0) return;
    const ssize_t n = ::read(connection, buffer, sizeof buffer);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  ++requests_;
  // Slept in slices of 10 ms, so that a long delay does not hold up the destructor.
  for (auto waited = std::chrono::milliseconds(0); waited < delay_ && !stopping_;
       waited += std::chrono::milliseconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool head = request.rfind("HEAD ", 0) == 0;
  // The full length is announced even when holding: of 1000 bytes the client gets 500 and keeps
  // waiting for the rest.
  std::string response =
      "HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\nContent-Length: " + std::to_string(body_.size()) +
      "\r\nConnection: close\r\n\r\n";
  if (!head) response += holding_ ? body_.substr(0, body_.size() / 2) : body_;
  std::size_t sent = 0;
  while (sent < response.size()) {
    const ssize_t n = ::write(connection, response.data() + sent, response.size() - sent);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
  // Holding: the rest never comes; wait until the client closes (or the server stops).
  while (holding_ && !head && !stopping_) {
    pollfd waiting{connection, POLLIN, 0};
    if (::poll(&waiting, 1, 10) > 0 && ::read(connection, buffer, sizeof buffer) <= 0) return;
  }
}
