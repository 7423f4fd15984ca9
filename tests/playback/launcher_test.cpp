// Where the player is looked for, and the exact command line each launch gets.
#include "playback/launcher.h"
#include "platform/folders.h"
#include "playback_fixture.h"

using namespace orbe;

namespace playback_test {
namespace {

const std::vector<std::string> kFixedMiddle{
    "--hwdec=auto", "--no-border", "--user-agent=Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "--network-timeout=6"};

// The stream address is not among the arguments: mpv reads it as a one-line playlist on its
// standard input. `ipc_address`: the control address the launch gave the player.
std::vector<std::string> expected_args(const std::string& name, const std::string& window,
                                       const std::string& ipc_address) {
  std::vector<std::string> args{"--playlist=-", "--title=Orbe - " + name};
  args.insert(args.end(), kFixedMiddle.begin(), kFixedMiddle.end());
  args.push_back(window);
  args.push_back("--input-vo-keyboard=no");
  args.push_back("--input-ipc-server=" + ipc_address);
  return args;
}

struct DiscoveryTest : PlaybackTest {
  fs::path program = dir / "program";
  PlayerSearch search{program, data_folder};
  fs::path in_bin = program / "bin" / kPlayerFile;
  fs::path beside = program / kPlayerFile;
  fs::path local = data_folder / "Orbe" / "bin" / kPlayerFile;

  void put(const fs::path& file) { testing_support::write_file(file, "x"); }
};

TEST_F(DiscoveryTest, FirstExistingCandidateWins) {
  struct Case {
    std::vector<fs::path DiscoveryTest::*> present;
    fs::path DiscoveryTest::*chosen;  // null: the bare name
  };
  const std::vector<Case> cases{
      {{&DiscoveryTest::in_bin, &DiscoveryTest::beside, &DiscoveryTest::local}, &DiscoveryTest::in_bin},
      {{&DiscoveryTest::beside, &DiscoveryTest::local}, &DiscoveryTest::beside},
      {{&DiscoveryTest::local}, &DiscoveryTest::local},
      {{&DiscoveryTest::in_bin, &DiscoveryTest::local}, &DiscoveryTest::in_bin},
      {{}, nullptr},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::error_code ec;
    fs::remove_all(program, ec);
    fs::remove_all(data_folder, ec);
    for (auto member : cases[i].present) put(this->*member);
    const std::string expected = cases[i].chosen ? platform::path_to_text(this->*cases[i].chosen) : kPlayerFile;
    EXPECT_EQ(find_player(search), expected) << "case " << i;
  }
}

TEST_F(DiscoveryTest, AFolderOrOtherEntryCountsAsFoundAndMissingFoldersAreSkipped) {
  // Anything whose metadata can be read matches, as the launch then reports what is wrong.
  fs::create_directories(beside);
  put(local);
  EXPECT_EQ(find_player(search), platform::path_to_text(beside));
  EXPECT_EQ(find_player(PlayerSearch{std::nullopt, data_folder}), platform::path_to_text(local));
  EXPECT_EQ(find_player(PlayerSearch{std::nullopt, std::nullopt}), kPlayerFile);

  std::vector<fs::path> order{program / "bin" / kPlayerFile, program / kPlayerFile,
                              data_folder / "Orbe" / "bin" / kPlayerFile};
#ifdef _WIN32
  order.emplace_back("C:\\ProgramData\\chocolatey\\lib\\mpvio.install\\tools\\mpv.exe");
#endif
  EXPECT_EQ(player_candidates(search), order);
}

TEST_F(PlaybackTest, EachLaunchGetsExactlyTheseArguments) {
  const fs::path folder = data_folder / "Orbe" / "bin";
  install_player("forever");
  add_item("Canal 1", "http://127.0.0.1:8080/live/um.m3u8");
  add_item("Ação & Notícias 24h", "http://127.0.0.1:8080/live/a b?x=1&y=\"2\"");

  play_item(app, 0);  // before the video host exists
  ASSERT_TRUE(eventually([&] { return launches().size() == 1; }));
  ASSERT_TRUE(app.player_controls.connection);
  const std::string first_address = app.player_controls.connection->address;
  EXPECT_EQ(launches().front(), expected_args("Canal 1", "--force-window=immediate", first_address));
  EXPECT_EQ(launch_inputs(), std::vector<std::string>{"http://127.0.0.1:8080/live/um.m3u8\n"});

  // With a host, its id in plain decimal; an X11 id in the usual range, well above 2^24.
  fake_video_host(0x3a00007);
  std::error_code ec;
  fs::remove_all(folder / "launches", ec);
  play_item(app, 1);
  ASSERT_TRUE(eventually([&] { return launches().size() == 1; }));
  ASSERT_TRUE(app.player_controls.connection);
  EXPECT_NE(app.player_controls.connection->address, first_address);
  EXPECT_EQ(launches().front(),
            expected_args("Ação & Notícias 24h", "--wid=60817415", app.player_controls.connection->address));
  EXPECT_EQ(launch_inputs(), std::vector<std::string>{"http://127.0.0.1:8080/live/a b?x=1&y=\"2\"\n"});
}

// Whatever form it takes, an address that mpv would read as an option starts nothing and is
// reported as a start failure, with no further attempt.
TEST_F(PlaybackTest, AddressesThatReadAsOptionsStartNothing) {
  install_player("forever");
  const char* refused[] = {
      "-fs",
      "-",
      "--x=y",
      "--playlist=/etc/passwd",
      "  -fs",
      "\t--ytdl-format=best ",
      "\xC2\xA0-fs",        // NO-BREAK SPACE, then the option
      "\xE3\x80\x80--x=y",  // IDEOGRAPHIC SPACE
  };
  for (const char* url : refused) add_item("Opção", url);
  add_item("Canal", "http://a-b.tv/-fs/--x=y");
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    play_item(app, i);
    EXPECT_FALSE(app.player_process) << refused[i];
    EXPECT_EQ(app.player_error, std::string("Erro ao iniciar player: ") + kOptionLikeAddressMessage) << refused[i];
    EXPECT_EQ(app.status_text, std::string("Erro: ") + kOptionLikeAddressMessage) << refused[i];
  }
  EXPECT_TRUE(launches().empty());

  // A hyphen inside an address is nothing special.
  play_item(app, std::size(refused));
  EXPECT_FALSE(app.player_error);
  ASSERT_TRUE(eventually([&] { return launches().size() == 1; }));
  EXPECT_EQ(launch_inputs(), std::vector<std::string>{"http://a-b.tv/-fs/--x=y\n"});
}

TEST_F(PlaybackTest, APlayerOnlyOnPathIsStarted) {
  const fs::path on_path = dir / "path-bin";
  install_player("forever", on_path);
  testing_support::ScopedEnv path_with_player{"PATH", on_path.string()};
  add_item("Canal 1", "http://127.0.0.1:8080/um.m3u8");
  play_item(app, 0);
  EXPECT_FALSE(app.player_error) << *app.player_error;
  ASSERT_TRUE(app.player_process);
  EXPECT_TRUE(eventually([&] { return launches(on_path).size() == 1; }));
}

TEST(PlayerArguments, HostIdIsWrittenAsASignedDecimal) {
  // A Win32 handle is a sign-extended 32-bit value.
  EXPECT_EQ(player_arguments("n", -2147483000).at(6), "--wid=-2147483000");
  EXPECT_EQ(player_arguments("n", 0).at(6), "--wid=0");
  EXPECT_EQ(player_arguments("n", std::nullopt).at(6), "--force-window=immediate");
  EXPECT_EQ(player_arguments("n", 5).back(), "--input-vo-keyboard=no");
}

}  // namespace
}  // namespace playback_test
