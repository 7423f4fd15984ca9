// Threads through the standard library on both systems; the wake hook behind a mutex so that
// removing it is a barrier against calls still on their way. parallel_for's helpers are kept
// blocked between calls; a call returns only when they are done with its work.
#include "platform/background.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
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

std::size_t worker_count() {
  static const std::size_t count = [] {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? std::size_t{1} : std::min<std::size_t>(n, 8);
  }();
  return count;
}

namespace {

// The helpers of parallel_for: started on its first call and kept, each blocked on the condition
// variable (no processor time) until the next call hands out work. Never destroyed, like the
// wake hook's mutex, so that a helper can never outlive what it waits on.
struct Helpers {
  std::mutex calls;  // one parallel_for at a time
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  const std::function<void(std::size_t)>* work = nullptr;  // under mutex; null between calls
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
  std::uint64_t round = 0;  // under mutex: which call the work belongs to
  std::size_t busy = 0;     // under mutex: helpers inside the current call
  std::size_t started = 0;
  std::exception_ptr error;  // under mutex: the first one thrown by the current call's work
};

Helpers& helpers() {
  static auto* h = new Helpers;
  return *h;
}

// An exception (say, std::bad_alloc) stops the call's other indices and reaches the caller.
void take_indices(Helpers& h, const std::function<void(std::size_t)>& work, std::size_t count) {
  try {
    for (std::size_t i = h.next++; i < count; i = h.next++) work(i);
  } catch (...) {
    h.next = count;
    std::lock_guard lock(h.mutex);
    if (!h.error) h.error = std::current_exception();
  }
}

void helper_loop(Helpers& h) {
  std::uint64_t seen = 0;
  std::unique_lock lock(h.mutex);
  for (;;) {
    h.wake.wait(lock, [&] { return h.work != nullptr && h.round != seen; });
    seen = h.round;
    const std::function<void(std::size_t)>& work = *h.work;
    const std::size_t count = h.count;
    ++h.busy;
    lock.unlock();
    take_indices(h, work, count);
    lock.lock();
    if (--h.busy == 0) h.idle.notify_all();
  }
}

}  // namespace

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  if (count == 1) return work(0);
  Helpers& h = helpers();
  std::lock_guard call(h.calls);
  while (h.started + 1 < worker_count()) {
    try {
      std::thread([&h] { helper_loop(h); }).detach();
      ++h.started;
    } catch (const std::system_error&) {
      break;  // the helpers that did start and this thread share the work
    }
  }
  {
    std::lock_guard lock(h.mutex);
    h.work = &work;
    h.count = count;
    h.next = 0;
    ++h.round;
  }
  h.wake.notify_all();
  take_indices(h, work, count);
  // No helper joins after this, and those inside finish their last index before we return.
  std::unique_lock lock(h.mutex);
  h.work = nullptr;
  h.idle.wait(lock, [&] { return h.busy == 0; });
  if (std::exception_ptr error = std::exchange(h.error, nullptr)) std::rethrow_exception(error);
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
