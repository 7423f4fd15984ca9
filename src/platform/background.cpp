// Threads through the standard library on both systems; the wake hook behind a mutex so that
// removing it is a barrier against calls still on their way.
#include "platform/background.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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
