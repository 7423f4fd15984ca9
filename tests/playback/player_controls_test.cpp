// The IPC client against a fake server on a real socket (a named pipe on Windows): line framing,
// the commands of each key, what is believed of the player and when, and the connection's life
// with servers that misbehave. Then the same through real launches of the stand-in player, which
// serves the address it is given as mpv does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "fake_ipc_server.h"
#include "playback/player_controls.h"
#include "playback_fixture.h"
#include "support/test_support.h"

namespace playback_test {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

// A line we wrote, without its request id (which only has to be unique).
std::string without_request_id(const std::string& line) {
  const auto at = line.rfind(",\"request_id\":");
  return at == std::string::npos ? line : line.substr(0, at) + "}";
}

const std::vector<std::string> kObserveLines{
    R"~({"command":["observe_property",1,"pause"]})~",      R"~({"command":["observe_property",2,"volume"]})~",
    R"~({"command":["observe_property",3,"mute"]})~",       R"~({"command":["observe_property",4,"seekable"]})~",
    R"~({"command":["observe_property",5,"track-list"]})~",
};

std::string change(const std::string& name, const std::string& data) {
  return R"~({"event":"property-change","id":9,"name":")~" + name + R"~(","data":)~" + data + "}\n";
}

// A film's tracks: two audio tracks (the first selected) and one subtitle track, off.
const std::string kTracks =
    R"~([{"id":1,"type":"video","selected":true},{"id":1,"type":"audio","lang":"por","selected":true},)~"
    R"~({"id":2,"type":"audio","lang":"eng","title":"Comentários","selected":false},)~"
    R"~({"id":1,"type":"sub","lang":"pt-BR","selected":false}])~";

struct ControlsTest : ::testing::Test {
  testing_support::TempDir dir;
#ifndef _WIN32
  // A runtime folder of the test's own: private as a user's is.
  std::filesystem::path runtime = make_private(dir / "run");
  testing_support::ScopedEnv runtime_env{"XDG_RUNTIME_DIR", runtime.string()};
#endif
  PlayerControls controls;
  TimePoint now = TimePoint{} + 1000h;
  std::vector<std::string> options = begin_player_control(controls);
  std::string address = controls.connection ? controls.connection->address : std::string();
  std::size_t seen = 0;  // lines of the server already looked at

  static std::filesystem::path make_private(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
#ifndef _WIN32
    ::chmod(folder.c_str(), 0700);
#endif
    return folder;
  }

  ~ControlsTest() override { end_player_control(controls); }

  void pump() { pump_player_control(controls, now); }

  // Pumps the client and the server until the client is connected and the server has it.
  bool connect(FakeIpcServer& server) {
    return eventually([&] {
      now += controls.timings.retry_connect;
      pump();
      return server.accept() && player_control_connected(controls);
    });
  }

  // The server's next `count` lines (request ids left out), waiting for them.
  std::vector<std::string> next_lines(FakeIpcServer& server, std::size_t count) {
    EXPECT_TRUE(eventually([&] {
      pump();
      if (server.accept()) server.read();
      return server.received.size() >= seen + count;
    }));
    std::vector<std::string> lines;
    for (std::size_t i = seen; i < server.received.size() && lines.size() < count; ++i)
      lines.push_back(without_request_id(server.received[i]));
    seen += lines.size();
    return lines;
  }

  // Sends bytes to the client and pumps until `done` holds.
  template <typename Done>
  bool tell(FakeIpcServer& server, const std::string& bytes, Done done) {
    server.write(bytes);
    return eventually([&] {
      pump();
      return done();
    });
  }

  const ReportedPlayerState& reported() const { return controls.connection->reported; }

  // A connected client whose player has reported a film's whole state.
  void connect_to_film(FakeIpcServer& server, const std::string& pause = "false") {
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(connect(server));
    EXPECT_EQ(next_lines(server, 5), kObserveLines);
    ASSERT_TRUE(tell(server,
                     change("pause", pause) + change("volume", "100.000000") + change("mute", "false") +
                         change("seekable", "true") + change("track-list", kTracks),
                     [&] { return reported().subtitle_tracks.has_value(); }));
  }

  // The request id of the server's line `index`.
  std::string request_of(FakeIpcServer& server, std::size_t index) {
    const std::string& line = server.received.at(index);
    const auto at = line.rfind(":");
    return line.substr(at + 1, line.size() - at - 2);
  }
};

TEST_F(ControlsTest, TheAddressIsPrivateAndNewForEveryLaunch) {
  ASSERT_FALSE(address.empty());
  ASSERT_EQ(options, std::vector<std::string>{"--input-ipc-server=" + address});
#ifdef _WIN32
  EXPECT_EQ(address.rfind("\\\\.\\pipe\\orbe-mpv-", 0), 0u) << address;
#else
  EXPECT_EQ(std::filesystem::path(address).parent_path(), runtime);
#endif
  const auto second = begin_player_control(controls);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], options[0]);

#ifndef _WIN32
  // A runtime folder that others can enter is not used: a 0700 folder of ours is.
  ::chmod(runtime.c_str(), 0755);
  testing_support::ScopedEnv tmp{"TMPDIR", dir.path().string()};
  const auto fallback = begin_player_control(controls);
  ASSERT_EQ(fallback.size(), 1u);
  const auto folder = dir / ("orbe-" + std::to_string(::getuid()));
  EXPECT_EQ(fallback[0].rfind("--input-ipc-server=" + folder.string() + "/", 0), 0u) << fallback[0];
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // ... and one that somebody opened up is refused: no address, the player just has no controls.
  ::chmod(folder.c_str(), 0777);
  EXPECT_TRUE(begin_player_control(controls).empty());
  ::chmod(folder.c_str(), 0700);
#endif
}

TEST_F(ControlsTest, ConnectsOnceServedAndRetriesOnlyWhenDue) {
  pump();  // nobody listens yet
  EXPECT_FALSE(player_control_connected(controls));
  FakeIpcServer server(address);
  ASSERT_TRUE(server.listening());
  // Not before the retry time: the frame never waits, and it does not hammer the address either.
  now += controls.timings.retry_connect / 2;
  pump();
  EXPECT_FALSE(player_control_connected(controls));
  now += controls.timings.retry_connect;
  pump();
  EXPECT_TRUE(player_control_connected(controls));
  EXPECT_EQ(next_lines(server, 5), kObserveLines);
}

TEST_F(ControlsTest, PartialLinesAndSeveralMessagesInOneRead) {
  FakeIpcServer server(address);
  ASSERT_TRUE(connect(server));
  next_lines(server, 5);
  // Half a line: nothing is believed of it yet.
  server.write(R"~({"event":"property-change","id":2,"name":"volume","da)~");
  for (int i = 0; i < 20; ++i) pump();
  EXPECT_FALSE(reported().volume);
  // The rest of it, with two more messages and a reply to nothing of ours, in one write.
  ASSERT_TRUE(tell(server,
                   std::string(R"~(ta":65.000000})~") + "\n" + R"~({"request_id":0,"error":"success"})~" + "\r\n" +
                       change("pause", "true") + "not json at all\n" + change("mute", "false"),
                   [&] { return reported().mute.has_value(); }));
  EXPECT_EQ(reported().volume, 65.0);
  EXPECT_EQ(reported().pause, true);
  EXPECT_EQ(reported().mute, false);
  // A property the player cannot tell (no data) is unknown again.
  ASSERT_TRUE(tell(server,
                   R"~({"event":"property-change","name":"pause"})~"
                   "\n",
                   [&] { return !reported().pause.has_value(); }));
}

TEST_F(ControlsTest, EachKeySendsItsCommandAndTheMessageShown) {
  FakeIpcServer server(address);
  connect_to_film(server);
  struct Case {
    PlayerCommand command;
    std::vector<std::string> lines;
    std::string message;
  };
  // In this order, each from the state the ones before it left.
  const std::vector<Case> cases{
      {PlayerCommand::TogglePause,
       {R"~({"command":["set_property","pause",true]})~", R"~({"command":["show-text","⏸ Pausado"]})~"},
       "⏸ Pausado"},
      {PlayerCommand::TogglePause,
       {R"~({"command":["set_property","pause",false]})~", R"~({"command":["show-text","▶ Retomado"]})~"},
       "▶ Retomado"},
      {PlayerCommand::VolumeDown,
       {R"~({"command":["set_property","volume",95]})~", R"~({"command":["show-text","Volume 95%"]})~"},
       "Volume 95%"},
      {PlayerCommand::ToggleMute,
       {R"~({"command":["set_property","mute",true]})~", R"~({"command":["show-text","Mudo"]})~"},
       "Mudo"},
      {PlayerCommand::VolumeUp,
       {R"~({"command":["set_property","volume",100]})~", R"~({"command":["show-text","Volume 100% (mudo)"]})~"},
       "Volume 100% (mudo)"},
      {PlayerCommand::ToggleMute,
       {R"~({"command":["set_property","mute",false]})~", R"~({"command":["show-text","Volume 100%"]})~"},
       "Volume 100%"},
      {PlayerCommand::SeekForward,
       {R"~({"command":{"name":"seek","target":10,"flags":"relative","_flags":["osd-msg-bar"]}})~"},
       "⏩ +10 s"},
      {PlayerCommand::SeekBackward,
       {R"~({"command":{"name":"seek","target":-10,"flags":"relative","_flags":["osd-msg-bar"]}})~"},
       "⏪ −10 s"},
      {PlayerCommand::NextAudioTrack,
       {R"~({"command":["set_property","aid",2]})~",
        R"~({"command":["show-text","Áudio: Inglês – Comentários (2/2)"]})~"},
       "Áudio: Inglês – Comentários (2/2)"},
      // Audio goes round without passing through "off".
      {PlayerCommand::NextAudioTrack,
       {R"~({"command":["set_property","aid",1]})~", R"~({"command":["show-text","Áudio: Português (1/2)"]})~"},
       "Áudio: Português (1/2)"},
      {PlayerCommand::NextSubtitleTrack,
       {R"~({"command":["set_property","sid",1]})~", R"~({"command":["show-text","Legendas: Português (1/1)"]})~"},
       "Legendas: Português (1/1)"},
      // Subtitles do pass through "off".
      {PlayerCommand::NextSubtitleTrack,
       {R"~({"command":["set_property","sid","no"]})~", R"~({"command":["show-text","Legendas: desligadas"]})~"},
       "Legendas: desligadas"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto message = run_player_command(controls, cases[i].command, now);
    EXPECT_EQ(message, cases[i].message) << "case " << i;
    EXPECT_EQ(controls.feedback, cases[i].message) << "case " << i;
    EXPECT_EQ(next_lines(server, cases[i].lines.size()), cases[i].lines) << "case " << i;
  }
  // The volume and mute chosen go on the next player's command line.
  EXPECT_EQ(controls.volume, 100);
  EXPECT_EQ(controls.mute, false);
  const auto next = begin_player_control(controls);
  EXPECT_EQ(std::vector<std::string>(next.begin() + 1, next.end()),
            (std::vector<std::string>{"--volume=100", "--mute=no"}));
  EXPECT_FALSE(controls.feedback);
}

TEST_F(ControlsTest, VolumeStaysWithinItsRangeAndQuickPressesEachCount) {
  FakeIpcServer server(address);
  connect_to_film(server);
  // Three presses before the player says anything: each goes on from the last one asked for.
  for (int i = 0; i < 3; ++i) run_player_command(controls, PlayerCommand::VolumeUp, now);
  EXPECT_EQ(next_lines(server, 6), (std::vector<std::string>{
                                       R"~({"command":["set_property","volume",105]})~",
                                       R"~({"command":["show-text","Volume 105%"]})~",
                                       R"~({"command":["set_property","volume",110]})~",
                                       R"~({"command":["show-text","Volume 110%"]})~",
                                       R"~({"command":["set_property","volume",115]})~",
                                       R"~({"command":["show-text","Volume 115%"]})~",
                                   }));
  // A change event that comes before the last request's reply is an older one: still 115 stands.
  ASSERT_TRUE(tell(server, change("volume", "105.000000"), [&] { return reported().volume == 105.0; }));
  run_player_command(controls, PlayerCommand::VolumeUp, now);
  EXPECT_EQ(next_lines(server, 2)[0], R"~({"command":["set_property","volume",120]})~");
  // Answered, then reported: from now on the player's own value counts (here someone else moved it).
  const std::string last = request_of(server, seen - 2);
  server.write(R"~({"request_id":)~" + last +
               R"~(,"error":"success"})~"
               "\n");
  ASSERT_TRUE(tell(server, change("volume", "128.000000"), [&] { return reported().volume == 128.0; }));
  for (int i = 0; i < 2; ++i) run_player_command(controls, PlayerCommand::VolumeUp, now);
  // 130 at most; at the limit only the message is shown again.
  EXPECT_EQ(next_lines(server, 3), (std::vector<std::string>{
                                       R"~({"command":["set_property","volume",130]})~",
                                       R"~({"command":["show-text","Volume 130%"]})~",
                                       R"~({"command":["show-text","Volume 130%"]})~",
                                   }));
  EXPECT_EQ(controls.volume, 130);
}

TEST_F(ControlsTest, ARefusedChangeLeavesThePlayersOwnValue) {
  FakeIpcServer server(address);
  connect_to_film(server);
  run_player_command(controls, PlayerCommand::TogglePause, now);
  next_lines(server, 2);
  server.write(R"~({"request_id":)~" + request_of(server, seen - 2) +
               R"~(,"error":"property unavailable"})~"
               "\n");
  for (int i = 0; i < 20; ++i) pump();
  // Still reported as playing, and nothing waits for a change: the next press pauses again.
  EXPECT_EQ(run_player_command(controls, PlayerCommand::TogglePause, now), "⏸ Pausado");
}

TEST_F(ControlsTest, NothingIsSentBeforeThePlayerHasToldEnough) {
  FakeIpcServer server(address);
  // Not connected: the keys do nothing.
  for (const auto command : {PlayerCommand::TogglePause, PlayerCommand::VolumeUp, PlayerCommand::NextAudioTrack})
    EXPECT_FALSE(run_player_command(controls, command, now));
  ASSERT_TRUE(connect(server));
  next_lines(server, 5);
  // Connected, but nothing reported yet: nothing to go on either.
  for (const auto command :
       {PlayerCommand::TogglePause, PlayerCommand::VolumeUp, PlayerCommand::ToggleMute, PlayerCommand::NextAudioTrack,
        PlayerCommand::NextSubtitleTrack, PlayerCommand::SeekForward})
    EXPECT_FALSE(run_player_command(controls, command, now));
  // A live stream: not seekable, no subtitles. The seek keys do nothing; "L" says there is none.
  ASSERT_TRUE(tell(server,
                   change("seekable", "false") +
                       change("track-list", R"~([{"id":1,"type":"audio","selected":true,"title":"Estéreo"}])~"),
                   [&] { return reported().audio_tracks.has_value(); }));
  EXPECT_FALSE(run_player_command(controls, PlayerCommand::SeekBackward, now));
  EXPECT_FALSE(run_player_command(controls, PlayerCommand::SeekForward, now));
  EXPECT_EQ(run_player_command(controls, PlayerCommand::NextSubtitleTrack, now), "Legendas: nenhuma faixa");
  EXPECT_EQ(run_player_command(controls, PlayerCommand::NextAudioTrack, now), "Áudio: Estéreo (1/1)");
  EXPECT_EQ(next_lines(server, 3), (std::vector<std::string>{
                                       R"~({"command":["show-text","Legendas: nenhuma faixa"]})~",
                                       R"~({"command":["set_property","aid",1]})~",
                                       R"~({"command":["show-text","Áudio: Estéreo (1/1)"]})~",
                                   }));
}

TEST_F(ControlsTest, AServerThatClosesMidMessageIsConnectedAgainAfresh) {
  FakeIpcServer server(address);
  connect_to_film(server, "true");
  run_player_command(controls, PlayerCommand::VolumeUp, now);
  next_lines(server, 2);
  server.write(R"~({"event":"property-change","name":"volume","data":1)~");
  server.drop_client();
  ASSERT_TRUE(eventually([&] {
    pump();
    return !player_control_connected(controls);
  }));
  // Nothing of the old connection is believed any more, the half message least of all.
  EXPECT_FALSE(controls.connection->reported.volume);
  EXPECT_FALSE(controls.connection->reported.pause);
  EXPECT_FALSE(run_player_command(controls, PlayerCommand::TogglePause, now));
  // The player still runs: a new connection observes everything again.
  ASSERT_TRUE(connect(server));
  EXPECT_EQ(next_lines(server, 5), kObserveLines);
  ASSERT_TRUE(tell(server, change("pause", "true"), [&] { return reported().pause.has_value(); }));
  EXPECT_EQ(run_player_command(controls, PlayerCommand::TogglePause, now), "▶ Retomado");
  // What was chosen on the old connection is kept for the next player.
  EXPECT_EQ(controls.volume, 105);
}

TEST_F(ControlsTest, AServerThatNeverAnswersHoldsNothingUp) {
  FakeIpcServer server(address);
  ASSERT_TRUE(connect(server));
  // The server reads nothing and writes nothing; every call still returns at once.
  for (int i = 0; i < 100; ++i) {
    pump();
    EXPECT_FALSE(run_player_command(controls, PlayerCommand::TogglePause, now));
  }
  EXPECT_TRUE(player_control_connected(controls));
  // Frames are asked for a while after the observations went out, then no more.
  EXPECT_TRUE(player_control_follow_up(controls, now));
  now += controls.timings.follow_up + 1ms;
  EXPECT_FALSE(player_control_follow_up(controls, now));
}

TEST_F(ControlsTest, EndingLeavesNothingAtTheAddress) {
  {
    FakeIpcServer server(address);
    ASSERT_TRUE(connect(server));
  }
#ifndef _WIN32
  // A server killed before it could clean up leaves its socket file; ending the control removes it.
  testing_support::write_file(address, "");
  end_player_control(controls);
  EXPECT_FALSE(std::filesystem::exists(address));
#else
  end_player_control(controls);
#endif
  EXPECT_FALSE(controls.connection);
  pump();
  EXPECT_FALSE(player_control_connected(controls));
}

TEST(TrackLabels, LanguageInPortugueseThenTitle) {
  struct Case {
    PlayerTrack track;
    std::string label;
  };
  const std::vector<Case> cases{
      {{1, "por", "", false}, "Português"},
      {{1, "pt-BR", "", false}, "Português"},
      {{2, "eng", "Comentários", false}, "Inglês – Comentários"},
      {{2, "spa", "Espanhol", false}, "Espanhol"},
      {{3, "und", "Faixa do diretor", false}, "Faixa do diretor"},
      {{4, "xyz", "", false}, "xyz"},
      {{5, "", "", false}, "Faixa 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(track_label(c.track), c.label) << c.track.language << "/" << c.track.title;
}

}  // namespace
}  // namespace playback_test

namespace playback_test {
namespace {

// Through real launches: the stand-in player serves the address it is given, as mpv does.
struct LaunchedControlsTest : PlaybackTest {
#ifndef _WIN32
  std::filesystem::path runtime = ControlsTest::make_private(dir / "run");
  testing_support::ScopedEnv runtime_env{"XDG_RUNTIME_DIR", runtime.string()};
#endif
  LaunchedControlsTest() {
    add_item("Canal 1", "http://127.0.0.1:9/um.mkv");
    add_item("Canal 2", "http://127.0.0.1:9/dois.mkv");
  }

  // Every line the players launched so far received, in order of arrival per player.
  std::vector<std::string> received() const {
    std::vector<std::string> lines;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data_folder / "Orbe" / "bin" / "ipc", ec)) {
      std::string text = testing_support::read_file(entry.path());
      std::size_t start = 0, end = 0;
      while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(without_request_id(text.substr(start, end - start)));
        start = end + 1;
      }
    }
    return lines;
  }
  bool received_line(const std::string& line) const {
    const auto lines = received();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Frames as the frame cycle runs them, with time going on: the controls pumped, the monitor.
  template <typename Done>
  bool frames_until(Done done) {
    return eventually([&] {
      advance(std::chrono::milliseconds(10));
      pump_player_controls(app);
      if (app.player_process) monitor_player(app);
      return done();
    });
  }
  const ReportedPlayerState& reported() const {
    static const ReportedPlayerState none;
    const auto& c = app.player_controls.connection;
    return c ? c->reported : none;
  }
};

TEST_F(LaunchedControlsTest, KeysReachThePlayerAndItsVolumeAndMuteTheNextOne) {
  install_player("forever");
  play_item(app, 0);
  ASSERT_TRUE(frames_until([&] { return reported().audio_tracks; }));
  EXPECT_EQ(reported().volume, 100.0);

  control_player(app, PlayerCommand::VolumeUp);
  control_player(app, PlayerCommand::ToggleMute);
  control_player(app, PlayerCommand::NextAudioTrack);
  ASSERT_TRUE(frames_until([&] { return reported().volume == 105.0 && reported().mute == true; }));
  EXPECT_TRUE(received_line(R"~({"command":["set_property","volume",105]})~"));
  EXPECT_TRUE(received_line(R"~({"command":["set_property","mute",true]})~"));
  EXPECT_TRUE(received_line(R"~({"command":["set_property","aid",2]})~"));

  // Connected: the status line says what plays and the latest key's message.
  advance(std::chrono::milliseconds(2100));
  monitor_player(app);
  EXPECT_EQ(app.status_text, "▶ Reproduzindo: Canal 1 — Áudio: Inglês – Comentários (2/2)");

  // The next entry: a new address, the chosen volume and mute, and the old message gone.
  const std::string first_address = app.player_controls.connection->address;
  std::error_code ec;
  fs::remove_all(data_folder / "Orbe" / "bin" / "launches", ec);
  play_item(app, 1);
  ASSERT_TRUE(eventually([&] { return launches().size() == 1; }));
  const auto args = launches().front();
  const std::vector<std::string> tail(args.end() - 3, args.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"--input-ipc-server=" + app.player_controls.connection->address,
                                            "--volume=105", "--mute=yes"}));
  EXPECT_NE(app.player_controls.connection->address, first_address);
  ASSERT_TRUE(frames_until([&] { return reported().mute.has_value(); }));
  EXPECT_EQ(reported().volume, 105.0);
  EXPECT_EQ(reported().mute, true);
  advance(std::chrono::milliseconds(2100));
  monitor_player(app);
  EXPECT_EQ(app.status_text, "▶ Reproduzindo: Canal 2");
}

TEST_F(LaunchedControlsTest, APlayerWithoutControlsStillPlaysAndTheKeysDoNothing) {
  install_player("forever silent");
  play_item(app, 0);
  for (int i = 0; i < 50; ++i) {
    pump_player_controls(app);
    control_player(app, PlayerCommand::TogglePause);
    monitor_player(app);
  }
  EXPECT_FALSE(player_control_connected(app.player_controls));
  EXPECT_FALSE(app.player_controls.feedback);
  // The failed connection is no failed attempt: the attempt connects as any other.
  advance(std::chrono::milliseconds(2100));
  monitor_player(app);
  EXPECT_TRUE(app.player_process);
  EXPECT_EQ(app.attempt, 1u);
  EXPECT_FALSE(app.player_error);
  EXPECT_EQ(app.status_text, "▶ Reproduzindo: Canal 1");
}

TEST_F(LaunchedControlsTest, AnEndedPlayerTakesItsConnectionWithIt) {
  install_player("live 0.5 exit 0");
  play_item(app, 0);
  ASSERT_TRUE(frames_until([&] { return player_control_connected(app.player_controls); }));
  const std::string first_address = app.player_controls.connection->address;
  // The player ends at any moment; the next attempt has a connection of its own.
  ASSERT_TRUE(frames_until([&] { return app.attempt == 2; }));
  ASSERT_TRUE(app.player_controls.connection);
  EXPECT_NE(app.player_controls.connection->address, first_address);
  ASSERT_TRUE(frames_until([&] { return !app.player_process; }));
  EXPECT_FALSE(app.player_controls.connection);
  EXPECT_EQ(app.attempt, 3u);
#ifndef _WIN32
  EXPECT_TRUE(fs::is_empty(runtime));
#endif
}

}  // namespace
}  // namespace playback_test
