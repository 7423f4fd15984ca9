#pragma once
// Background work: every thread of the program is started here, and here lives the one hook
// that wakes the frame loop (frames are drawn on demand, so work that ends in the background
// must say so).
//
// Threads started by start_background are never joined: a job blocked in a download or a watcher waiting for a
// child must never hold up the window or the program's end. Whatever they touch they own (or
// share through a shared_ptr), and they reach the frame only through wake_frame_loop().
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace orbe {

namespace platform {

// Runs work(0) ... work(count - 1) spread over up to worker_count() threads (the caller's among
// them) and returns when all have finished, for work that the caller waits for anyway (a large
// list's parse and search). The helper threads are started on the first call and then wait,
// blocked, for the next one; where one cannot be started, the others and the caller share its
// part. One call runs at a time; `work` must not call parallel_for itself. When `work` throws
// (running out of memory), the remaining indices are skipped and the first exception is
// rethrown here once every thread has stopped.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work);

// How many threads parallel_for uses at most: the processor's, capped at 8.
std::size_t worker_count();

// Runs `work` on a thread of its own. On failure to start one, nothing runs and the system's
// description is returned: "<message> (os error N)".
std::optional<std::string> start_background(std::function<void()> work);

// How many threads started here have not finished their work yet (for tests and diagnostics:
// the program itself never waits for them).
std::size_t background_threads_running();

// Installs the hook that wakes the frame loop (glfwPostEmptyEvent), or none with nullptr. Once
// set_wake_hook returns, the hook it replaced is not running and will not be called again, so the
// caller may tear down what the old hook uses.
void set_wake_hook(void (*hook)());

// Any thread: runs the wake hook, if one is installed.
void wake_frame_loop();

}  // namespace platform

}  // namespace orbe
