// The process layer against real child processes: the stand-in program built with these tests
// records the arguments, standard streams and input it received.
#include <gtest/gtest.h>

#include <thread>

#include "platform/background.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "probe.h"
#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

using namespace orbe;

using platform::ChildProcess;
using platform::SpawnRequest;
using testing_support::TempDir;

namespace {

// Reports a failed start without stopping the test, because the fatal gtest macros work only in
// functions returning void. The caller then goes on with an empty child.
ChildProcess spawn_ok(const SpawnRequest& request) {
  auto started = platform::spawn_process(request);
  if (auto* error = std::get_if<std::string>(&started)) {
    ADD_FAILURE() << "spawn failed: " << *error;
    return {};
  }
  return std::get<ChildProcess>(started);
}

// Returns -1 on failure, a value no test here expects as an exit status. Waiting does not let go
// of the child; callers still release it afterwards.
int wait_ok(ChildProcess& child) {
  auto waited = platform::wait_process(child);
  if (auto* error = std::get_if<std::string>(&waited)) {
    ADD_FAILURE() << "wait failed: " << *error;
    return -1;
  }
  return std::get<int>(waited);
}

// Input is the null device unless a test changes it, so a child cannot read from the terminal the
// tests run in.
SpawnRequest probe_request(std::vector<std::string> args = {}) {
  SpawnRequest r;
  r.program = platform::path_to_text(probe::program());
  r.args = std::move(args);
  r.stdin_mode = platform::StdinMode::Null;
  return r;
}

// Tells whether the process layer has let go of the child: releasing or terminating must reset
// these fields, so that a second call finds nothing to act on.
bool is_empty(const ChildProcess& child) {
#ifdef _WIN32
  return child.process == nullptr && child.thread == nullptr;
#else
  return child.pid == -1;
#endif
}

[[maybe_unused]] bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Watches a child from outside the process layer, so its end can be seen after the layer has let
// go of it: on POSIX the pid disappears only once it has been reaped (a zombie still has one).
class Watcher {
 public:
  // Must be built before the child is released, since releasing clears the fields read here.
  explicit Watcher(const ChildProcess& child) {
#ifdef _WIN32
    // A handle of its own keeps the process object alive after the layer closes its handle, so the
    // end and the exit code can still be read. Waiting needs the first access right, the exit code
    // the second.
    handle_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetProcessId(child.process));
#else
    pid_ = child.pid;
#endif
  }
  ~Watcher() {
#ifdef _WIN32
    if (handle_ != nullptr) CloseHandle(handle_);
#endif
  }
  // A copy would close the same handle a second time.
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  bool gone_within_bound() const {
#ifdef _WIN32
    return handle_ != nullptr && WaitForSingleObject(handle_, 30000) == WAIT_OBJECT_0;
#else
    // Signal 0 delivers nothing and only tests for existence. ESRCH has to be checked because kill
    // also fails, with EPERM, for a process that exists but may not be signalled.
    return probe::eventually([&] { return ::kill(pid_, 0) != 0 && errno == ESRCH; });
#endif
  }
#ifdef _WIN32
  // Meaningful only after gone_within_bound has returned true; for a live process the system
  // reports its "still active" value.
  DWORD exit_code() const {
    DWORD code = 0;
    GetExitCodeProcess(handle_, &code);
    return code;
  }
#endif

 private:
#ifdef _WIN32
  HANDLE handle_ = nullptr;
#else
  pid_t pid_ = -1;
#endif
};

TEST(Process, ArgumentsArriveExactlyAsGiven) {
  TempDir dir;
  // The program itself sits in a folder with blanks and non-ASCII letters.
  const auto folder = dir.path() / platform::text_to_path("pasta com espaço") / platform::text_to_path("João ✓");
  std::filesystem::create_directories(folder);
  const auto program = folder / probe::file_name();
  std::filesystem::copy_file(probe::program(), program);
  probe::Session session(dir / "record", "");

  const std::vector<std::string> args = {
      "simples",
      "",
      "com espaço",
      "  margens  ",
      "tab\there",
      "linha\nnova",
      "aspas \"dentro\"",
      "\"",
      "\"\"",
      "barra\\",
      "barra e espaço \\",
      "\\\\servidor\\pasta\\",
      "a\\\\\"b",
      "\\\"",
      "C:\\Program Files\\mpv\\",
      "--title=Orbe - Canal 1",
      "--user-agent=Mozilla/5.0 (Windows NT 10.0; Win64; x64)",
      "João – ação ✓ 😀",
      "$HOME `id` %PATH% ;|&<>*? ^",
  };
  SpawnRequest request = probe_request(args);
  request.program = platform::path_to_text(program);
  auto child = spawn_ok(request);
  EXPECT_EQ(wait_ok(child), 0);
  platform::release_process(child);

  const auto record = session.read();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->args, args);
  // Compares file identity rather than spelling, as the system may report the program's path in
  // another form.
  EXPECT_TRUE(std::filesystem::equivalent(platform::text_to_path(record->exe), program)) << record->exe;
}

TEST(Process, BareNameIsFoundOnThePath) {
  TempDir dir;
  const auto bin = dir / "bin";
  std::filesystem::create_directories(bin);
#ifdef _WIN32
  const auto copy = bin / "orbe-path-probe.exe";
  const std::string bare_names[] = {"orbe-path-probe.exe", "orbe-path-probe"};  // ".exe" is added by the search
#else
  const auto copy = bin / "orbe-path-probe";
  const std::string bare_names[] = {"orbe-path-probe"};
#endif
  std::filesystem::copy_file(probe::program(), copy);
  // PATH holds nothing but this folder, so only the copy can be found.
  probe::ScopedVariable path("PATH", platform::path_to_text(bin));
  for (const auto& name : bare_names) {
    SCOPED_TRACE(name);
    // A record for each name keeps the second round from reading what the first one left.
    probe::Session session(dir / ("record-" + name), "");
    SpawnRequest request = probe_request({"x"});
    request.program = name;
    auto child = spawn_ok(request);
    EXPECT_EQ(wait_ok(child), 0);
    platform::release_process(child);
    const auto record = session.read();
    ASSERT_TRUE(record);
    EXPECT_TRUE(std::filesystem::equivalent(platform::text_to_path(record->exe), copy)) << record->exe;
  }
}

TEST(Process, MissingProgramReportsTheSystemsTextForAMissingFile) {
  TempDir dir;
  // One name has to be searched for and the other is a full path; both must fail in the same way.
  const std::string missing[] = {"orbe-no-such-program", platform::path_to_text(dir / "nada.exe")};
  for (const auto& program : missing) {
    SCOPED_TRACE(program);
    SpawnRequest request;
    request.program = program;
    auto started = platform::spawn_process(request);
    // The failure has to come back from the spawn call itself, not as a child that starts and then
    // exits with an error status.
    ASSERT_TRUE(std::holds_alternative<std::string>(started));
    const auto& text = std::get<std::string>(started);
#ifdef _WIN32
    // Wine's texts differ from Windows': only the code is compared.
    EXPECT_TRUE(ends_with(text, " (os error 2)")) << text;
    // Being longer than the suffix shows that some message stands before the code.
    EXPECT_GT(text.size(), std::string(" (os error 2)").size()) << text;
#else
    EXPECT_EQ(text, "No such file or directory (os error 2)");
#endif
  }
}

TEST(Process, StandardInputIsEmptyOrTheGivenData) {
  TempDir dir;
  std::string large(3 << 20, '\0');  // far more than a pipe holds
  // The first term repeats every 256 bytes, and the second shifts the pattern by one in each
  // 4096-byte block: block 0 starts with 0, block 1 with 1. A dropped or swapped block therefore
  // changes the data.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
  struct Case {
    const char* name;
    platform::StdinMode mode;
    std::string data;
    const char* stream;
  };
  // The text case gives its length because the data holds a NUL that would otherwise end it. Its
  // CR LF shows whether line ends pass untranslated.
  const Case cases[] = {
      {"null", platform::StdinMode::Null, "", "null"},
      {"empty data", platform::StdinMode::Data, "", "pipe"},
      {"text", platform::StdinMode::Data, std::string("url = \"http://x/a b\"\nJoão\r\n\0fim", 33), "pipe"},
      {"large", platform::StdinMode::Data, large, "pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    probe::Session session(dir / (std::string("record-") + c.name), "stdin");
    SpawnRequest request = probe_request();
    request.stdin_mode = c.mode;
    request.stdin_data = c.data;
    auto child = spawn_ok(request);
    // The child exits only after reading its input to the end, so this wait returns only if the
    // whole input was delivered and the pipe then closed.
    EXPECT_EQ(wait_ok(child), 0);
    platform::release_process(child);
    const auto record = session.read();
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->stdin_data);
    EXPECT_EQ(record->stdin_data->size(), c.data.size());
    // A plain truth check keeps a mismatch from printing megabytes; the size comparison before it
    // gives the useful hint.
    EXPECT_TRUE(*record->stdin_data == c.data);
    // The first word of the record describes standard input. Empty data still arrives through a
    // pipe, unlike the null mode.
    EXPECT_EQ(record->streams.substr(0, record->streams.find(' ')), c.stream);
  }
}

TEST(Process, ChildThatNeverReadsItsInputDoesNotHoldUpOrEndTheCaller) {
  TempDir dir;
  probe::Session session(dir / "record", "exit=3");
  SpawnRequest request = probe_request();
  request.stdin_mode = platform::StdinMode::Data;
  // 4 MiB cannot fit into the pipe, so the writer is still busy when the child exits without
  // reading a byte.
  request.stdin_data.assign(4 << 20, 'x');
  for (int round = 0; round < 3; ++round) {
    auto child = spawn_ok(request);
    EXPECT_EQ(wait_ok(child), 3);
    platform::release_process(child);
  }
  // The feeding threads meet a closed pipe; once they have all ended, a broken-pipe signal would
  // have ended this process here.
  EXPECT_TRUE(probe::eventually([] { return platform::background_threads_running() == 0; }));
}

TEST(Process, OutputCanBeThrownAwayOrCaptured) {
  TempDir dir;
  {
    probe::Session session(dir / "record-null", "");
    SpawnRequest request = probe_request();
    request.stdout_mode = platform::OutputMode::Null;
    request.stderr_mode = platform::OutputMode::Null;
    auto child = spawn_ok(request);
    EXPECT_EQ(wait_ok(child), 0);
    platform::release_process(child);
    const auto record = session.read();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->streams, "null null null");
  }
  {
    probe::Session session(dir / "record-captured", "print-args,exit=4");
    SpawnRequest request = probe_request({"um", "dois três", "João 😀"});
    request.stderr_mode = platform::OutputMode::Null;
    auto run = platform::run_captured(request);
    // The error text is fetched only when the assertion fails. On success the variant holds no
    // string and fetching one would throw.
    ASSERT_TRUE(std::holds_alternative<platform::CapturedRun>(run)) << std::get<std::string>(run);
    EXPECT_EQ(std::get<platform::CapturedRun>(run).exit_code, 4);
    EXPECT_EQ(std::get<platform::CapturedRun>(run).output, "um\ndois três\nJoão 😀\n");
    const auto record = session.read();
    ASSERT_TRUE(record);
    // Capturing turns standard output into a pipe and leaves the other two streams as the request
    // set them.
    EXPECT_EQ(record->streams, "null pipe null");
  }
  SpawnRequest missing;
  missing.program = "orbe-no-such-program";
  EXPECT_TRUE(std::holds_alternative<std::string>(platform::run_captured(missing)));
}

TEST(Process, ExitStatusReachesBothWaitAndPoll) {
  TempDir dir;
  // POSIX keeps only the low eight bits of an exit status, so larger values are added for Windows
  // alone.
  std::vector<int> codes = {0, 1, 2, 42, 255};
#ifdef _WIN32
  codes.push_back(259);  // the value GetExitCodeProcess also uses for "still active"
  codes.push_back(70000);
#endif
  for (const int code : codes) {
    SCOPED_TRACE(code);
    probe::Session session(dir / ("record-" + std::to_string(code)), "exit=" + std::to_string(code));
    auto waited = spawn_ok(probe_request());
    EXPECT_EQ(wait_ok(waited), code);
    platform::release_process(waited);

    auto polled = spawn_ok(probe_request());
    platform::PollResult result = platform::StillRunning{};
    // The loop also stops on an error result, which the next assertion then rejects.
    ASSERT_TRUE(probe::eventually([&] {
      result = platform::poll_process(polled);
      return !std::holds_alternative<platform::StillRunning>(result);
    }));
    ASSERT_TRUE(std::holds_alternative<platform::Exited>(result));
    EXPECT_EQ(std::get<platform::Exited>(result).code, code);
    // Seeing the exit through a poll does not replace the release; the fields are checked as
    // cleared only after it.
    platform::release_process(polled);
    EXPECT_TRUE(is_empty(polled));
  }
}

TEST(Process, PollDoesNotBlockAndTerminateEndsTheChild) {
  TempDir dir;
  // A child that does not end by itself; on POSIX also one that ignores the polite request.
  std::vector<std::string> modes = {"sleep"};
#ifndef _WIN32
  modes.push_back("sleep,ignore-term");
#endif
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode);
    // The length serves as a short unique suffix: "sleep" gives record-5 and "sleep,ignore-term"
    // gives record-17.
    probe::Session session(dir / ("record-" + std::to_string(mode.size())), mode);
    auto child = spawn_ok(probe_request());
    ASSERT_TRUE(session.read());  // running, its signal handling in place
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(std::holds_alternative<platform::StillRunning>(platform::poll_process(child)));
    // Taken while the child still has its id or handle, which the next call clears.
    Watcher watcher(child);
    platform::terminate_and_release(child);
    EXPECT_TRUE(is_empty(child));
    EXPECT_TRUE(watcher.gone_within_bound());
#ifdef _WIN32
    EXPECT_EQ(watcher.exit_code(), 1u);
#endif
    platform::terminate_and_release(child);  // nothing left to do: no effect
  }
}

TEST(Process, TerminatingAChildThatHasEndedIsHarmless) {
  TempDir dir;
  probe::Session session(dir / "record", "exit=0");
  auto child = spawn_ok(probe_request());
  // Either outcome of polling is accepted, an exit status or an already emptied child, and
  // terminating must cope with both.
  ASSERT_TRUE(probe::eventually(
      [&] { return std::holds_alternative<platform::Exited>(platform::poll_process(child)) || is_empty(child); }));
  platform::terminate_and_release(child);
  EXPECT_TRUE(is_empty(child));
}

// A handle or descriptor of ours that is open for inheritance must not reach a child: otherwise a
// player started while a download runs would keep that download's pipe open.
TEST(Process, ChildInheritsOnlyItsStandardStreams) {
  TempDir dir;
  // The child has to stay alive during the check, because an ended one would have closed any
  // inherited handle and hidden the leak.
  probe::Session session(dir / "record", "sleep");
#ifdef _WIN32
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  auto child = spawn_ok(probe_request());
  ASSERT_TRUE(session.read());
  // Closes the only write end that should exist. A copy in the child would keep the pipe open, and
  // the peek below would succeed.
  CloseHandle(write_end);
  DWORD available = 0;
  const BOOL peeked = PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr);
  // Read at once, before another call can overwrite the error value.
  const DWORD error = GetLastError();
  EXPECT_FALSE(peeked);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
  CloseHandle(read_end);
#else
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);  // deliberately without close-on-exec
  auto child = spawn_ok(probe_request());
  ASSERT_TRUE(session.read());
  ::close(fds[1]);
  pollfd watch{fds[0], POLLIN, 0};
  // With a timeout of 0 the call does not wait: it returns 1 because the hang-up is already there,
  // and would return 0 if the child held the write end. POLLHUP is reported without being asked
  // for.
  ASSERT_EQ(::poll(&watch, 1, 0), 1);
  EXPECT_TRUE(watch.revents & POLLHUP);
  ::close(fds[0]);
#endif
  platform::terminate_and_release(child);
}

#ifdef _WIN32
TEST(Process, ConsoleChildGetsNoConsoleWindow) {
  TempDir dir;
  probe::Session session(dir / "record", "");
  auto child = spawn_ok(probe_request());
  EXPECT_EQ(wait_ok(child), 0);
  platform::release_process(child);
  const auto record = session.read();
  ASSERT_TRUE(record);
  // "own" is recorded when the child is the only process attached to its console, so it does not
  // share the one of the tests.
  EXPECT_EQ(record->console, "no-window own");
}
#endif

TEST(Process, ErrorDescriptionEndsWithTheCode) {
  const std::string text = platform::os_error_description(2);
#ifdef _WIN32
  EXPECT_TRUE(ends_with(text, " (os error 2)")) << text;
  EXPECT_GT(text.size(), std::string(" (os error 2)").size());
  // Windows message texts usually end in a line break, which must not end up in front of the code.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
#else
  EXPECT_EQ(text, "No such file or directory (os error 2)");
#endif
}

}  // namespace

namespace {

// ---- Nothing of ours outlives us

bool running(long id) { return testing_support::process_running(id); }

// The id must be taken before the child is released, since the fields are cleared then.
long id_of(const ChildProcess& child) {
#ifdef _WIN32
  return static_cast<long>(GetProcessId(static_cast<HANDLE>(child.process)));
#else
  return static_cast<long>(child.pid);
#endif
}

#ifdef _WIN32
// Windows termination cannot be ignored, so sleeping is enough there.
constexpr const char* kStubborn = "sleep";
#else
constexpr const char* kStubborn = "sleep,ignore-term";
#endif

TEST(ProcessStop, AStubbornChildIsKilledAfterItsGraceAndShutdownWaitsForIt) {
  TempDir dir;
  probe::Session session(dir / "record", kStubborn);
  // Let go with a background reaper, as a replaced player is: the shutdown wait returns only once
  // the reaper has killed it.
  auto replaced = spawn_ok(probe_request());
  ASSERT_TRUE(session.read());
  const long replaced_id = id_of(replaced);
  platform::terminate_and_release(replaced);
  platform::finish_terminations();
  // Checked once, without polling, because the shutdown wait must not return before the child is
  // dead.
  EXPECT_FALSE(running(replaced_id));

  // Stopped and waited for in place, with a grace shortened for the test.
  std::filesystem::remove(session.record_path());
  // The old record was removed just above; otherwise the next read would return at once with the
  // first child's file, before this one is ready.
  auto waited = spawn_ok(probe_request());
  ASSERT_TRUE(session.read());
  const long waited_id = id_of(waited);
  // The child ignores the polite request where there is one, so it ends only by the kill that
  // follows the 100 ms grace.
  platform::terminate_and_wait(waited, std::chrono::milliseconds(100));
  EXPECT_TRUE(is_empty(waited));
  EXPECT_FALSE(running(waited_id));
  platform::terminate_and_wait(waited);  // nothing left to do: no effect
}

TEST(ProcessStop, ChildrenDieWhenTheProcessThatStartedThemIsKilled) {
  // The stand-in plays Orbe: it starts a child that ignores termination and is then killed
  // outright, with no chance to clean up. Its child must not live on.
  TempDir dir;
  probe::Session session(dir / "record", "spawn-child,sleep");
  probe::ScopedVariable child_mode("ORBE_PROBE_CHILD_MODE", std::string(kStubborn));
  auto parent = spawn_ok(probe_request());
  const auto child_record = dir / "record.child";
  // The inner child's record shows that its signal handling is in place, and the id file comes
  // from its parent. Either may appear first, so both are awaited. The id file is renamed into
  // place, so the number read from it is complete.
  ASSERT_TRUE(probe::eventually([&] { return std::filesystem::exists(child_record); }));
  ASSERT_TRUE(probe::eventually([&] { return std::filesystem::exists(dir / "record.child-pid"); }));
  const long child_id = std::stol(probe::read_whole(dir / "record.child-pid"));
  // Without this check the final expectation would also pass for a child that had never been
  // running.
  ASSERT_TRUE(running(child_id));
#ifdef _WIN32
  ASSERT_TRUE(TerminateProcess(static_cast<HANDLE>(parent.process), 9));
#else
  ASSERT_EQ(::kill(parent.pid, SIGKILL), 0);
#endif
  // The status is not compared, because the parent was killed and did not exit by itself.
  wait_ok(parent);
  platform::release_process(parent);
  // The inner child dies shortly after its parent, not at the same instant, hence the polling. It
  // would sleep for ten minutes, 6000 times 100 ms, so ending within the 30-second bound cannot be
  // its own doing.
  EXPECT_TRUE(probe::eventually([&] { return !running(child_id); })) << "the child outlived its parent";
}

}  // namespace
