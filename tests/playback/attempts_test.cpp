// Playback attempts with real child processes: the stand-in player is started through the real
// launcher, watched by the real monitor, and ended by the real stop; time is stepped by hand.
#include <atomic>
#include <cerrno>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/background.h"
#include "platform/process.h"
#include "playback_fixture.h"

using namespace orbe;

namespace playback_test {
namespace {

std::string connecting(const std::string& name, int attempt) {
  return "Conectando ao canal '" + name + "' (Tentativa " + std::to_string(attempt) + " de 3)...";
}

const std::string kGiveUpError =
    "Não foi possível conectar ao canal 'Canal 1'.\n\nFalha após 3 tentativas.\nO link expirou ou o servidor está "
    "offline.";
const std::string kGiveUpStatus = "❌ Erro: Falha de conexão em 'Canal 1' após 3 tentativas.";

struct AttemptsTest : PlaybackTest {
  AttemptsTest() {
    add_item("Canal 1", "http://127.0.0.1:9/um.m3u8");
    add_item("Canal 2", "http://127.0.0.1:9/dois.m3u8");
  }

  // Runs the monitor until the player process is gone for good, collecting every status text
  // seen in between (each only once, in order).
  std::vector<std::string> statuses_until_idle() {
    std::vector<std::string> seen{app.status_text};
    EXPECT_TRUE(monitor_until([&] {
      if (seen.back() != app.status_text) seen.push_back(app.status_text);
      return !app.player_process;
    }));
    return seen;
  }
};

TEST_F(AttemptsTest, DeadLinkIsTriedThreeTimesThenReported) {
  install_player("exit 2");
  fake_video_host(77);
  play_item(app, 0);
  EXPECT_EQ(app.selected_item, 0u);
  EXPECT_EQ(app.playing_item, 0u);

  EXPECT_EQ(statuses_until_idle(), (std::vector<std::string>{connecting("Canal 1", 1), connecting("Canal 1", 2),
                                                             connecting("Canal 1", 3), kGiveUpStatus}));
  EXPECT_EQ(app.player_error, kGiveUpError);
  EXPECT_EQ(app.attempt, 3u);
  EXPECT_FALSE(video_shown());
  EXPECT_EQ(launches().size(), 3u);

  // The retry starts the same entry over at attempt 1, with the failure cleared.
  play_item(app, *app.playing_item);
  EXPECT_EQ(app.attempt, 1u);
  EXPECT_FALSE(app.player_error);
  EXPECT_TRUE(app.player_process);
  EXPECT_EQ(app.status_text, connecting("Canal 1", 1));
}

TEST_F(AttemptsTest, ConnectedOnlyAfterMoreThanTwoSeconds) {
  install_player("forever");
  fake_video_host(77);
  play_item(app, 1);
  const std::string connecting_text = connecting("Canal 2", 1);
  const PointRect area{400, 60, 1112, 650};

  for (auto step : {std::chrono::milliseconds(0), std::chrono::milliseconds(1500), std::chrono::milliseconds(500)}) {
    advance(step);  // 0, 1.5 and exactly 2.0 s: still connecting
    monitor_player(app);
    place_video_host(app, area, 1.0f);
    EXPECT_EQ(app.status_text, connecting_text);
    EXPECT_FALSE(video_shown());
  }
  advance(std::chrono::milliseconds(1));
  monitor_player(app);
  EXPECT_EQ(app.status_text, "▶ Reproduzindo: Canal 2");
  EXPECT_TRUE(video_shown());
  EXPECT_TRUE(app.player_process);
  EXPECT_EQ(app.attempt, 1u);

  // The add-playlist window hides the video; once it closes, the next placement shows it again.
  app.show_add_window = true;
  place_video_host(app, area, 1.0f);
  EXPECT_FALSE(video_shown());
  monitor_player(app);
  EXPECT_FALSE(video_shown());
  app.show_add_window = false;
  place_video_host(app, area, 1.0f);
  EXPECT_TRUE(video_shown());
}

TEST_F(AttemptsTest, AnAttemptThatPlayedAndEndedStillCounts) {
  install_player("live 1 exit 0");
  fake_video_host(77);
  play_item(app, 0);
  advance(std::chrono::milliseconds(2100));
  monitor_player(app);
  ASSERT_EQ(app.status_text, "▶ Reproduzindo: Canal 1");

  // The stream ends by itself: the next attempt starts at once, with a fresh start instant.
  ASSERT_TRUE(monitor_until([&] { return app.attempt == 2; }));
  EXPECT_TRUE(app.player_process);
  EXPECT_FALSE(video_shown());
  EXPECT_EQ(app.status_text, connecting("Canal 1", 2));
  EXPECT_EQ(app.play_started_at, clock);  // a fresh 2.0 s from the relaunch
  EXPECT_FALSE(app.player_error);
}

TEST_F(AttemptsTest, ANewChoiceEndsTheRunningPlayerFirst) {
  install_player("forever");
  play_item(app, 0);
  ASSERT_TRUE(app.player_process);
  const long first = process_id(*app.player_process);
  advance(std::chrono::milliseconds(700));
  monitor_player(app);

  play_item(app, 1);
  ASSERT_TRUE(app.player_process);
  const long second = process_id(*app.player_process);
  EXPECT_NE(first, second);
  EXPECT_EQ(app.attempt, 1u);
  EXPECT_EQ(app.playing_item, 1u);
  EXPECT_EQ(app.status_text, connecting("Canal 2", 1));
  EXPECT_TRUE(eventually([&] { return !process_exists(first); })) << "the first player is still there";
  EXPECT_TRUE(process_exists(second));
}

TEST_F(AttemptsTest, ShutdownLeavesNoPlayerBehind) {
  install_player("forever");
  fake_video_host(77);
  play_item(app, 0);
  ASSERT_TRUE(app.player_process);
  const long pid = process_id(*app.player_process);
  ASSERT_TRUE(process_exists(pid));

  shutdown_player();
  EXPECT_FALSE(app.player_process);
  EXPECT_FALSE(app.video_host);
  // Terminated without waiting, and reaped in the background: no zombie either.
  EXPECT_TRUE(eventually([&] { return !process_exists(pid); })) << "player " << pid << " still exists";
}

TEST_F(AttemptsTest, AMissingPlayerIsReportedOnceWithTheSystemsText) {
  // No stand-in anywhere and nothing on PATH.
  play_item(app, 0);
  EXPECT_FALSE(app.player_process);
  ASSERT_TRUE(app.player_error);
  const std::string prefix = "Erro ao iniciar player: ";
  ASSERT_EQ(app.player_error->rfind(prefix, 0), 0u) << *app.player_error;
  const std::string description = app.player_error->substr(prefix.size());
  EXPECT_EQ(app.status_text, "Erro: " + description);
#ifndef _WIN32
  EXPECT_EQ(description, platform::os_error_description(ENOENT));
#else
  EXPECT_NE(description.find(" (os error 2)"), std::string::npos) << description;
#endif
  // Nothing is retried: without a process the monitor is not even run.
  EXPECT_EQ(app.attempt, 1u);
}

TEST_F(AttemptsTest, AnAddressStartingWithAHyphenStartsNothing) {
  install_player("forever");
  add_item("Opção", "--script=/tmp/x.lua");
  play_item(app, 2);
  EXPECT_FALSE(app.player_process);
  ASSERT_TRUE(app.player_error);
  EXPECT_EQ(app.player_error->rfind("Erro ao iniciar player: ", 0), 0u);
  EXPECT_EQ(app.status_text, "Erro: " + app.player_error->substr(std::string("Erro ao iniciar player: ").size()));
  EXPECT_TRUE(launches().empty());
}

TEST_F(AttemptsTest, AnIndexBeyondTheCatalogueChangesNothing) {
  install_player("forever");
  app.selected_item = 1;
  app.status_text = "antes";
  play_item(app, 2);
  EXPECT_EQ(app.selected_item, 1u);
  EXPECT_FALSE(app.playing_item);
  EXPECT_EQ(app.status_text, "antes");
  EXPECT_FALSE(app.player_process);

  // A relaunch for an entry that disappeared with a new catalogue ends the old player and starts
  // nothing; the status stays.
  play_item(app, 1);
  ASSERT_TRUE(app.player_process);
  const long pid = process_id(*app.player_process);
  app.status_text = "lista trocada";
  launch_player(app, 7);
  EXPECT_FALSE(app.player_process);
  EXPECT_EQ(app.status_text, "lista trocada");
  EXPECT_TRUE(eventually([&] { return !process_exists(pid); }));
}

TEST_F(AttemptsTest, AnotherListLoadedWhilePlayingKeepsTheNameAndAddressOfWhatPlays) {
  install_player("exit 2");
  play_item(app, 0);
  // Another list whose entry 0 is another channel, as picking another playlist loads it.
  load_playlist_records(app, {{"UK: SBT", "Geral", "http://127.0.0.1:9/sbt.m3u8"}});
  EXPECT_FALSE(app.playing_item) << "an index into the old items";
  EXPECT_FALSE(app.selected_item) << "no row of the new list is highlighted because of the old one";

  // The next attempts still play the channel that was chosen, and every text names it.
  const std::string after_load = app.status_text;
  EXPECT_EQ(statuses_until_idle(),
            (std::vector<std::string>{after_load, connecting("Canal 1", 2), connecting("Canal 1", 3), kGiveUpStatus}));
  EXPECT_EQ(app.player_error, kGiveUpError);
  ASSERT_EQ(launches().size(), 3u);
  for (const auto& input : launch_inputs()) EXPECT_EQ(input, "http://127.0.0.1:9/um.m3u8\n");
}

std::atomic<int> wakes{0};

TEST_F(AttemptsTest, AnEndedPlayerWakesTheFrameLoopAndTheMonitorStillSeesIt) {
  // Frames are drawn on demand: once connected, the end must wake the loop, and the watch that
  // does so must leave the exit status to the monitor.
  install_player("live 0.2 exit 0");
  wakes = 0;
  platform::set_wake_hook([] { ++wakes; });
  play_item(app, 0);
  advance(std::chrono::milliseconds(2500));
  monitor_player(app);
  ASSERT_EQ(app.status_text, "▶ Reproduzindo: Canal 1");
  EXPECT_TRUE(eventually([] { return wakes.load() == 1; }));
  platform::set_wake_hook(nullptr);
  monitor_player(app);  // the one frame the wake brings
  EXPECT_FALSE(app.player_error) << *app.player_error;
  EXPECT_EQ(app.attempt, 2u);
  EXPECT_EQ(app.status_text, connecting("Canal 1", 2));
}

TEST_F(AttemptsTest, AnEarlierPlayersEndWakesNothingAndLeavesTheNextAttemptAlone) {
  // The first player is replaced while it runs; it ends after the second has started, and its
  // watcher, still waiting, sees that end. Only the second player's own end may wake the frame.
  install_player("live 3 exit 0");
  play_item(app, 0);
  const long first = process_id(*app.player_process);
  // Everything from earlier tests has finished: from here on, every thread is one of this test.
  ASSERT_TRUE(eventually([] { return platform::background_threads_running() == 1; }));
  wakes = 0;
  platform::set_wake_hook([] { ++wakes; });

  play_item(app, 1);  // the first player is terminated, the second started
  ASSERT_TRUE(eventually([&] { return !process_exists(first); }));
  // Once the second player has ended by itself, every watcher and reaper has finished.
  ASSERT_TRUE(eventually([] { return platform::background_threads_running() == 0; }));
  platform::set_wake_hook(nullptr);
  EXPECT_EQ(wakes.load(), 1);

  // The monitor sees the second player's end as the end of attempt 1 of "Canal 2".
  EXPECT_EQ(app.attempt, 1u);
  monitor_player(app);
  EXPECT_EQ(app.attempt, 2u);
  EXPECT_EQ(app.status_text, connecting("Canal 2", 2));
}

TEST_F(AttemptsTest, AStoppedPlayerWakesNothing) {
  install_player("forever");
  play_item(app, 0);
  ASSERT_TRUE(eventually([] { return platform::background_threads_running() == 1; }));
  wakes = 0;
  platform::set_wake_hook([] { ++wakes; });
  const long pid = process_id(*app.player_process);
  stop_player(app);
  ASSERT_TRUE(eventually([&] { return !process_exists(pid) && platform::background_threads_running() == 0; }));
  platform::set_wake_hook(nullptr);
  EXPECT_EQ(wakes.load(), 0);
}

#ifndef _WIN32
TEST_F(AttemptsTest, AnUnreadableExitStateKeepsTheProcessAndReports) {
  // Our own process is no child of ours: waitpid refuses it.
  platform::ChildProcess not_a_child;
  not_a_child.pid = ::getpid();
  app.player_process = not_a_child;
  app.playing_item = 0;
  monitor_player(app);
  EXPECT_EQ(app.player_error, "Erro ao monitorar player: " + platform::os_error_description(ECHILD));
  EXPECT_TRUE(app.player_process);
  app.player_process.reset();  // never terminate ourselves
}
#endif

}  // namespace
}  // namespace playback_test
