#pragma once
// A tiny HTTP server on 127.0.0.1 for the add-window tests: every request gets the same answer
// (HEAD without the body). It serves on its own thread until destroyed. A holding server sends
// only the first half of the body on GET and then nothing more, until the client goes away.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class LoopbackHttp {
 public:
  // `delay`: how long each answer waits, to keep a download running for a while.
  explicit LoopbackHttp(std::string body, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  static constexpr struct Holding {
  } kHolding{};
  LoopbackHttp(std::string body, Holding);
  ~LoopbackHttp();
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const;
  int requests() const { return requests_.load(); }

 private:
  void serve();
  void answer(int connection);

  std::string body_;
  std::chrono::milliseconds delay_;
  bool holding_ = false;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};
