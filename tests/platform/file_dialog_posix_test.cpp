// The Linux file dialog: stand-in zenity and kdialog scripts on a private PATH for the choice of
// program, its arguments and the reading of its answer; then the real zenity on a private Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

#include "platform/file_dialog.h"
#include "platform/process.h"
#include "probe.h"
#include "support/test_support.h"

using namespace orbe;

// Handed to posix_spawnp so that the X server gets this process's environment; POSIX leaves the
// declaration to the program.
extern char** environ;

using testing_support::TempDir;

namespace {

const platform::FileFilter kFilter{"Playlists M3U", {"m3u", "m3u8"}};

enum class Act { Absent, Pick, Cancel, PickNothing, Fail };

// A stand-in dialog program that records its arguments and answers as told.
void install_dialog(const std::filesystem::path& bin, const std::string& name, Act act) {
  if (act == Act::Absent) return;
  // Each argument is written with a NUL after it, so blanks inside one survive and recorded_args
  // can split them again. The record's name ends in the program's name, and its mere existence
  // shows that the script ran. The scripts use only printf, echo and exit, which shells have built
  // in, because the test's PATH leads to no other programs.
  std::string script = "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$ORBE_DIALOG_RECORD." + name + "\"\n";
  switch (act) {
    case Act::Pick:
      script += "printf '%s\\n' \"$ORBE_DIALOG_ANSWER\"\nexit 0\n";
      break;
    case Act::Cancel:
      script += "exit 1\n";
      break;
    case Act::PickNothing:
      script += "exit 0\n";
      break;
    case Act::Fail:
      script += "echo 'Gtk-WARNING: broken' >&2\nexit 255\n";
      break;
    case Act::Absent:
      break;
  }
  const auto path = bin / name;
  testing_support::write_file(path, script);
  // The script needs the execute bit, or the search along PATH would not accept it as a program.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Cuts the record at each NUL: "a", NUL, "b", NUL gives {"a", "b"}, and two NULs in a row give an
// empty argument. Bytes after the last NUL are dropped.
std::vector<std::string> recorded_args(const std::filesystem::path& file) {
  std::vector<std::string> args;
  const std::string joined = testing_support::read_file(file);
  std::size_t start = 0;
  for (std::size_t i = 0; i < joined.size(); ++i)
    if (joined[i] == '\0') {
      args.push_back(joined.substr(start, i - start));
      start = i + 1;
    }
  return args;
}

TEST(FileDialogPosix, ZenityFirstThenKdialogThenAMessage) {
  // A path with a blank, a non-ASCII letter and a byte that is not UTF-8: kept byte for byte.
  const std::string answer = "/tmp/listas/Canais Abertos \xC3\xA7 \xFF.m3u";
  enum class Want { Picked, Cancelled, NotInstalled, Broken };
  // One row: how each program behaves, the result wanted, and which of the two must have been
  // started. The last two columns catch a second dialog opened after the first was already
  // answered or cancelled.
  struct Case {
    const char* name;
    Act zenity;
    Act kdialog;
    Want want;
    bool zenity_ran;
    bool kdialog_ran;
  };
  const Case cases[] = {
      {"zenity picks", Act::Pick, Act::Pick, Want::Picked, true, false},
      {"zenity cancelled", Act::Cancel, Act::Pick, Want::Cancelled, true, false},
      {"zenity answers nothing", Act::PickNothing, Act::Pick, Want::Cancelled, true, false},
      {"kdialog when zenity is missing", Act::Absent, Act::Pick, Want::Picked, false, true},
      {"kdialog cancelled", Act::Absent, Act::Cancel, Want::Cancelled, false, true},
      {"kdialog when zenity fails", Act::Fail, Act::Pick, Want::Picked, true, true},
      {"neither installed", Act::Absent, Act::Absent, Want::NotInstalled, false, false},
      {"installed but failing", Act::Fail, Act::Absent, Want::Broken, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    install_dialog(dir / "bin", "zenity", c.zenity);
    install_dialog(dir / "bin", "kdialog", c.kdialog);
    // When both programs are absent nothing has been written to this folder, so it is made here
    // for PATH to name a real, empty one; otherwise it exists already and the call changes
    // nothing.
    std::filesystem::create_directories(dir / "bin");
    probe::ScopedVariable path("PATH", (dir / "bin").string());
    probe::ScopedVariable home("HOME", "/home/João");
    probe::ScopedVariable record("ORBE_DIALOG_RECORD", (dir / "record").string());
    probe::ScopedVariable reply("ORBE_DIALOG_ANSWER", answer);

    const auto result = platform::open_file_dialog(kFilter);
    switch (c.want) {
      case Want::Picked:
        ASSERT_TRUE(std::holds_alternative<platform::FilePicked>(result));
        // Compared in the native form, as raw bytes, since the 0xFF in the answer has no valid
        // reading as UTF-8.
        EXPECT_EQ(std::get<platform::FilePicked>(result).path.native(), answer);
        break;
      case Want::Cancelled:
        EXPECT_TRUE(std::holds_alternative<platform::FileDialogCancelled>(result));
        break;
      case Want::NotInstalled:
        ASSERT_TRUE(std::holds_alternative<platform::FileDialogUnavailable>(result));
        EXPECT_EQ(std::get<platform::FileDialogUnavailable>(result).message,
                  "Instale o zenity ou o kdialog para escolher arquivos.");
        break;
      case Want::Broken:
        ASSERT_TRUE(std::holds_alternative<platform::FileDialogUnavailable>(result));
        EXPECT_EQ(std::get<platform::FileDialogUnavailable>(result).message,
                  "Não foi possível abrir a janela de escolha de arquivos.");
        break;
    }
    EXPECT_EQ(std::filesystem::exists(dir / "record.zenity"), c.zenity_ran);
    EXPECT_EQ(std::filesystem::exists(dir / "record.kdialog"), c.kdialog_ran);
    if (c.zenity_ran) {
      // Compared as whole vectors, so the title and the filter must each arrive as one argument
      // despite their blanks.
      const std::vector<std::string> want = {"--file-selection", "--title=Escolher playlist",
                                             "--file-filter=Playlists M3U | *.m3u *.m3u8"};
      EXPECT_EQ(recorded_args(dir / "record.zenity"), want);
    }
    if (c.kdialog_ran) {
      const std::vector<std::string> want = {"--title", "Escolher playlist", "--getopenfilename", "/home/João",
                                             "Playlists M3U (*.m3u *.m3u8)"};
      EXPECT_EQ(recorded_args(dir / "record.kdialog"), want);
    }
  }
}

// A private X server for one test, on a display number it picks itself, stopped by its pid.
class PrivateXServer {
 public:
  // Starts Xvfb and blocks until it has reported its display number through a pipe. A failure
  // leaves display() empty, which the caller has to check.
  PrivateXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe's writing end becomes descriptor 3 in the child, the number that -displayfd is
    // given below.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    // pid_ goes back to -1 on failure because both the reading loop and the destructor take a
    // positive value for a running server.
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The server writes its display number once it is ready.
    std::string number;
    // Reads one byte at a time up to the newline, waiting at most 20 seconds for each: "99" and a
    // newline give ":99". This process has closed its own writing end by now, so a server that
    // dies early ends the pipe and the loop instead of using up the wait.
    pollfd watch{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && ::poll(&watch, 1, 20000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateXServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Waiting after the signal collects the child, so no zombie remains and the server is gone
    // when the destructor returns.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // A copy would hold the same pid, and its destructor would signal and wait for a process already
  // collected.
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Asks the shell whether the program can be found, without running it. It goes through sh because
// "command" is built into the shell; a shell that cannot be run counts as not installed.
bool installed(const char* program) {
  platform::SpawnRequest which;
  which.program = "sh";
  which.args = {"-c", std::string("command -v ") + program};
  which.stdin_mode = platform::StdinMode::Null;
  auto run = platform::run_captured(which);
  return std::holds_alternative<platform::CapturedRun>(run) && std::get<platform::CapturedRun>(run).exit_code == 0;
}

// Runs xdotool under timeout, since a search with --sync would otherwise wait for ever for a
// window that never appears. Gives the exit code, or -1 when the process could not be started or
// waited for.
int xdotool(const std::vector<std::string>& args) {
  platform::SpawnRequest request;
  request.program = "timeout";
  request.args = {"20", "xdotool"};
  request.args.insert(request.args.end(), args.begin(), args.end());
  request.stdin_mode = platform::StdinMode::Null;
  request.stdout_mode = platform::OutputMode::Null;
  request.stderr_mode = platform::OutputMode::Null;
  auto started = platform::spawn_process(request);
  if (!std::holds_alternative<platform::ChildProcess>(started)) return -1;
  auto waited = platform::wait_process(std::get<platform::ChildProcess>(started));
  return std::holds_alternative<int>(waited) ? std::get<int>(waited) : -1;
}

// Keeps pressing a key until the dialog has answered (a key may land before the dialog is ready,
// or be taken by the location bar's completion).
platform::FileDialogResult press_until_done(std::future<platform::FileDialogResult>& answer, const std::string& key) {
  // Waits a second before each press and stops as soon as the answer is ready, after 30 presses at
  // most. The wait below then allows 30 seconds more.
  for (int i = 0; i < 30 && answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready; ++i)
    xdotool({"key", key});
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the dialog never answered";
    std::abort();  // a dialog left open would keep the test waiting for ever
  }
  return answer.get();
}

TEST(FileDialogPosix, RealZenityReturnsThePathChosenAndACancel) {
  if (!installed("zenity") || !installed("Xvfb") || !installed("xdotool"))
    GTEST_SKIP() << "needs zenity, Xvfb, xdotool";
  PrivateXServer server;
  ASSERT_FALSE(server.display().empty());
  probe::ScopedVariable display("DISPLAY", server.display());
  // GTK prefers a Wayland display where one is offered, and the dialog would then open on the
  // user's desktop, out of xdotool's reach.
  probe::ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
  TempDir dir;
  const auto chosen = dir / "Canais Abertos.m3u8";  // typed: ASCII only
  testing_support::write_file(chosen, "#EXTM3U\n");

  {
    // The dialog call blocks until it is answered, so it runs on another thread while this one
    // plays the user.
    auto answer = std::async(std::launch::async, [] { return platform::open_file_dialog(kFilter); });
    ASSERT_EQ(xdotool({"search", "--sync", "--name", "^Escolher playlist$"}), 0);
    // A bare Xvfb has no window manager to hand out the keyboard focus, so the window is given it
    // before any key is sent.
    xdotool({"search", "--name", "^Escolher playlist$", "windowfocus", "--sync"});
    // Ctrl+L opens the location field of the GTK file chooser, where a full path can be typed
    // whatever folder is shown.
    xdotool({"key", "ctrl+l"});
    xdotool({"type", "--delay", "10", chosen.string()});
    const auto result = press_until_done(answer, "Return");
    ASSERT_TRUE(std::holds_alternative<platform::FilePicked>(result));
    EXPECT_EQ(std::get<platform::FilePicked>(result).path, chosen);
  }
  {
    auto answer = std::async(std::launch::async, [] { return platform::open_file_dialog(kFilter); });
    ASSERT_EQ(xdotool({"search", "--sync", "--name", "^Escolher playlist$"}), 0);
    xdotool({"search", "--name", "^Escolher playlist$", "windowfocus", "--sync"});
    const auto result = press_until_done(answer, "Escape");
    EXPECT_TRUE(std::holds_alternative<platform::FileDialogCancelled>(result));
  }
}

}  // namespace
