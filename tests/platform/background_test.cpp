// Background threads and the one wake hook, with real threads and real child processes (the
// stand-in program of the process tests).
#include "platform/background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"
#include "probe.h"
#include "support/test_support.h"

using namespace orbe;

namespace {

using testing_support::TempDir;

std::atomic<int> g_wakes{0};
void count_wake() { ++g_wakes; }

// Every test starts when the threads of earlier ones have ended.
struct Background : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(probe::eventually([] { return platform::background_threads_running() == 0; }));
    g_wakes = 0;
  }
  void TearDown() override { platform::set_wake_hook(nullptr); }
};

TEST_F(Background, EachThreadThatWakesWakesTheLoopOnce) {
  platform::set_wake_hook(&count_wake);
  std::atomic<bool> go{false};
  constexpr int kThreads = 5;
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_FALSE(platform::start_background([&go] {
      while (!go.load()) probe::sleep_briefly();
      platform::wake_frame_loop();
    }));
  }
  EXPECT_EQ(platform::background_threads_running(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(g_wakes.load(), 0);
  go = true;
  ASSERT_TRUE(probe::eventually([] { return platform::background_threads_running() == 0; }));
  EXPECT_EQ(g_wakes.load(), kThreads);

  // Without a hook a wake does nothing.
  platform::set_wake_hook(nullptr);
  platform::wake_frame_loop();
  EXPECT_EQ(g_wakes.load(), kThreads);
}

// How long the hook below waits to see its removal happen under it.
constexpr auto kRemovalWindow = std::chrono::milliseconds(300);
std::atomic<bool> g_in_hook{false};
std::atomic<bool> g_removed{false};
std::atomic<bool> g_removed_while_in_hook{false};

TEST_F(Background, RemovingTheHookWaitsForACallOnItsWay) {
  // What the run loop relies on before it tears GLFW down: once the hook is removed, no thread is
  // inside it any more.
  platform::set_wake_hook([] {
    g_in_hook = true;
    const auto until = std::chrono::steady_clock::now() + kRemovalWindow;
    while (!g_removed.load() && std::chrono::steady_clock::now() < until) probe::sleep_briefly();
    g_removed_while_in_hook = g_removed.load();
  });
  ASSERT_FALSE(platform::start_background([] { platform::wake_frame_loop(); }));
  ASSERT_TRUE(probe::eventually([] { return g_in_hook.load(); }));
  platform::set_wake_hook(nullptr);
  g_removed = true;
  EXPECT_FALSE(g_removed_while_in_hook.load());
  ASSERT_TRUE(probe::eventually([] { return platform::background_threads_running() == 0; }));
}

TEST_F(Background, TheExitWatchRunsOnceTheChildEndsAndLeavesItsStatusToThePoll) {
  TempDir dir;
  for (const bool ends_itself : {false, true}) {
    SCOPED_TRACE(ends_itself ? "a child that ends by itself" : "a child ended from outside");
    probe::Session session(dir / (ends_itself ? "record-exit" : "record-sleep"), ends_itself ? "exit=5" : "sleep");
    platform::SpawnRequest request;
    request.program = platform::path_to_text(probe::program());
    request.stdin_mode = platform::StdinMode::Null;
    auto started = platform::spawn_process(request);
    ASSERT_TRUE(std::holds_alternative<platform::ChildProcess>(started));
    auto child = std::get<platform::ChildProcess>(started);

    std::atomic<int> ends{0};
    ASSERT_TRUE(platform::watch_exit(child, [&ends] { ++ends; }));
    if (!ends_itself) {
      ASSERT_TRUE(session.read());  // the child is running and waits
      EXPECT_EQ(ends.load(), 0);
      EXPECT_TRUE(std::holds_alternative<platform::StillRunning>(platform::poll_process(child)));
      platform::ChildProcess copy = child;
      platform::terminate_and_release(copy);  // its status goes to the background reaper
      ASSERT_TRUE(probe::eventually([&] { return ends.load() == 1; }));
      ASSERT_TRUE(probe::eventually([] { return platform::background_threads_running() == 0; }));
      continue;
    }
    ASSERT_TRUE(probe::eventually([&] { return ends.load() == 1; }));
    // The watch did not reap the child: the poll still collects its exit status.
    const auto polled = platform::poll_process(child);
    ASSERT_TRUE(std::holds_alternative<platform::Exited>(polled));
    EXPECT_EQ(std::get<platform::Exited>(polled).code, 5);
    platform::release_process(child);
    ASSERT_TRUE(probe::eventually([] { return platform::background_threads_running() == 0; }));
    EXPECT_EQ(ends.load(), 1);
  }
}

// parallel_for: every index exactly once for counts around the number of threads, the work
// really shared by two threads at once, and a throw that reaches the caller after the others
// have stopped, the next call running as usual.
TEST(ParallelFor, EveryIndexOnceOnSeveralThreadsAndAThrowReachesTheCaller) {
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, platform::worker_count(),
                            platform::worker_count() + 1, std::size_t{10000}}) {
    std::vector<std::atomic<int>> runs(count);
    platform::parallel_for(count, [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << i << " of " << count;
  }

  if (platform::worker_count() > 1) {
    // Each of the two indices waits for the other to start: one thread alone would wait in vain.
    std::atomic<int> started{0};
    std::atomic<bool> met{true};
    platform::parallel_for(2, [&](std::size_t) {
      ++started;
      met = probe::eventually([&] { return started.load() == 2; }) && met;
    });
    EXPECT_TRUE(met.load());
  }

  std::atomic<int> after{0};
  EXPECT_THROW(platform::parallel_for(1000,
                                      [&](std::size_t i) {
                                        if (i == 5) throw std::runtime_error("falhou");
                                        ++after;
                                      }),
               std::runtime_error);
  // Nothing of that call runs any more once it has thrown.
  const int seen = after.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(after.load(), seen);
  std::atomic<int> again{0};
  platform::parallel_for(1000, [&](std::size_t) { ++again; });
  EXPECT_EQ(again.load(), 1000);
}

}  // namespace
