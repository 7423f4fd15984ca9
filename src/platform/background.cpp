// Threads through the standard library on both systems; the wake hook behind a mutex so that
// removing it is a barrier against calls still on their way. parallel_for joins its threads
// before it returns; the others are detached.
#include "platform/background.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace orbe {

namespace platform {
namespace {

std::mutex& hook_mutex() {
  // Never destroyed: a thread may still wake while the program's statics are being destroyed.
  static auto* mutex = new std::mutex;
  return *mutex;
}

void (*g_wake_hook)() = nullptr;  // under hook_mutex()
std::atomic<std::size_t> g_running{0};

}  // namespace

std::optional<std::string> start_background(std::function<void()> work) {
  ++g_running;
  try {
    std::thread([work = std::move(work)] {
      work();
      --g_running;
    }).detach();
  } catch (const std::system_error& error) {
    --g_running;
    return os_error_description(error.code().value());
  }
  return std::nullopt;
}

std::size_t worker_count() {
  static const std::size_t count = [] {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? std::size_t{1} : std::min<std::size_t>(n, 8);
  }();
  return count;
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  const std::size_t threads = std::min(count, worker_count());
  // Each thread takes the next index until none is left, so uneven shares even out.
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // the threads that did start and this one share the rest
    }
  }
  run();
  for (std::thread& h : helpers) h.join();
}

std::size_t background_threads_running() { return g_running.load(); }

void set_wake_hook(void (*hook)()) {
  std::lock_guard lock(hook_mutex());
  g_wake_hook = hook;
}

void wake_frame_loop() {
  std::lock_guard lock(hook_mutex());
  if (g_wake_hook != nullptr) g_wake_hook();
}

}  // namespace platform

}  // namespace orbe
