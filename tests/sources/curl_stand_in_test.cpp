// The real download jobs (start_playlist_job, poll_playlist_job and the job bodies) driven
// through a stand-in curl found on PATH, in the Linux and the Windows build alike: the arguments
// and standard input each run received are recorded, and the stand-in stands in for the server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "curl_stand_in.h"
#include "platform/folders.h"
#include "registry_entries.h"
#include "sources/cache.h"
#include "sources/jobs.h"
#include "sources/registry.h"
#include "support/test_support.h"
#include "user_folders.h"

using namespace orbe;

namespace {

using testing_support::describe;
using testing_support::kCurlActVariable;
using testing_support::kCurlRecordVariable;
using testing_support::kStandInBody;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::UserFolders;
using testing_support::write_file;

#ifdef _WIN32
constexpr const char* kCurlName = "curl.exe";
// Windows paths contain ':' after the drive letter, so PATH entries are split by ';' there.
constexpr char kPathSeparator = ';';
#else
constexpr const char* kCurlName = "curl";
constexpr char kPathSeparator = ':';
#endif

// The address carries a password: it must reach curl only through its standard input.
const std::string kAddress = "http://127.0.0.1:9/get.php?username=u&password=s3nh4";

std::filesystem::path install_stand_in(const std::filesystem::path& bin) {
  std::filesystem::create_directories(bin);
  const auto target = bin / kCurlName;
  std::filesystem::copy_file(ORBE_CURL_STAND_IN, target, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(target, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  return bin;
}

// Puts the folder before the current PATH: "/t/bin" and "/usr/bin" give "/t/bin:/usr/bin" on
// Linux. With PATH unset or empty no separator is added, since a trailing one would leave an empty
// entry, which POSIX reads as the current directory.
std::string path_with_first(const std::filesystem::path& bin) {
  const char* previous = std::getenv("PATH");
  std::string path = bin.string();
  if (previous != nullptr && *previous != '\0') path += kPathSeparator + std::string(previous);
  return path;
}

class CurlStandIn : public ::testing::Test {
 protected:
  UserFolders folders;
  std::filesystem::path record = folders.root / "record";
  ScopedEnv path_env{"PATH", path_with_first(install_stand_in(folders.root / "bin"))};
  ScopedEnv record_env{kCurlRecordVariable, record.string()};
  PlayerApp app;

  void SetUp() override { std::filesystem::create_directories(record); }

  // Polls as the frame cycle does until the job's outcome is applied, for at most 30 s.
  bool finish() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      poll_playlist_job(app);
      // An empty receiver means that the poll has taken the outcome. The time limit is checked
      // after the poll, so an outcome that arrives late in the wait still counts.
      if (!app.job_receiver) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::filesystem::path run_file(int run, const char* extension) const {
    return record / ("run-" + std::to_string(run) + extension);
  }
  // Counts the direct entries of the folder, which must exist: the iterator throws otherwise.
  std::size_t files_in(const std::filesystem::path& folder) const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
  }
};

TEST_F(CurlStandIn, AWebListIsProbedDownloadedRegisteredAndLoaded) {
  ScopedEnv act{kCurlActVariable, "ok"};
  // Opened beforehand, so that the check after the job can tell that success closed it.
  app.show_add_window = true;
  start_playlist_job(app, WebListJob{kAddress, "Lista Web"});
  EXPECT_TRUE(app.playlist_busy);
  ASSERT_TRUE(finish());
  EXPECT_FALSE(app.playlist_busy);
  // The streamed message is evaluated only when the expectation fails, which is exactly when
  // add_error holds a value to dereference.
  EXPECT_FALSE(app.add_error) << *app.add_error;
  EXPECT_FALSE(app.show_add_window);

  const auto cached = folders.cache() / cache_file_name("web_", kAddress);
  EXPECT_EQ(describe(app.playlists), "[Lista Web] [" + platform::path_to_text(cached) + "] [" + kAddress + "]\n");
  EXPECT_EQ(app.selected_playlist, 0u);
  ASSERT_TRUE(std::filesystem::exists(folders.registry()));
  EXPECT_EQ(describe(load_registry()), describe(app.playlists));
  EXPECT_EQ(read_file(cached), kStandInBody);
  EXPECT_EQ(files_in(folders.cache()), 1u);  // no partial download left behind
  ASSERT_EQ(app.catalogue.items().size(), 1u);
  EXPECT_EQ(app.catalogue.items()[0].name(), "Canal Substituto");

  // Two runs, the probe then the download; the address only ever on standard input.
  ASSERT_TRUE(std::filesystem::exists(run_file(2, ".args")));
  EXPECT_FALSE(std::filesystem::exists(run_file(3, ".args")));
  for (int run = 1; run <= 2; ++run) {
    const std::string args = read_file(run_file(run, ".args"));
    EXPECT_EQ(args.find(kAddress), std::string::npos) << args;
    EXPECT_EQ(args.find("s3nh4"), std::string::npos) << args;
    EXPECT_EQ(args.find("127.0.0.1"), std::string::npos) << args;
    // "--config -" makes curl read its options from standard input. Arguments are recorded one per
    // line, so the surrounding line breaks match whole arguments and not parts of longer ones.
    EXPECT_NE(args.find("\n--config\n-\n"), std::string::npos) << args;
    const std::string input = read_file(run_file(run, ".stdin"));
    EXPECT_NE(input.find("url = \"" + kAddress + "\"\n"), std::string::npos) << input;
    EXPECT_EQ(input, url_config(kAddress));
  }
  EXPECT_NE(read_file(run_file(1, ".args")).find("\n-I\n"), std::string::npos);
  EXPECT_NE(read_file(run_file(1, ".args")).find("\n-D\n"), std::string::npos);
  const std::string download = read_file(run_file(2, ".args"));
  EXPECT_EQ(download.find("\n-I\n"), std::string::npos) << download;
  const auto output = download.find("\n-o\n");
  ASSERT_NE(output, std::string::npos) << download;
  // The marker "\n-o\n" is 4 characters long, so the value of -o starts at output + 4 and ends
  // before the next line break.
  const std::string partial = download.substr(output + 4, download.find('\n', output + 4) - (output + 4));
  // The partial file belongs in the cache folder itself, the one counted above, so a leftover
  // would have shown in that count.
  EXPECT_EQ(platform::text_to_path(partial).parent_path(), folders.cache()) << partial;
}

TEST_F(CurlStandIn, ARefusedProbeFailsWithoutDownloadingOrRegistering) {
  ScopedEnv act{kCurlActVariable, "refuse"};
  app.show_add_window = true;
  start_playlist_job(app, WebListJob{kAddress, "Recusada"});
  ASSERT_TRUE(finish());
  EXPECT_FALSE(app.playlist_busy);
  ASSERT_TRUE(app.add_error);
  EXPECT_EQ(*app.add_error, "URL inacessível ou servidor recusou a conexão (timeout / 404 / 401).");
  EXPECT_TRUE(app.show_add_window);
  EXPECT_TRUE(app.playlists.empty());
  EXPECT_FALSE(std::filesystem::exists(folders.registry()));
  EXPECT_FALSE(std::filesystem::exists(folders.cache() / cache_file_name("web_", kAddress)));
  EXPECT_TRUE(std::filesystem::exists(run_file(1, ".args")));
  EXPECT_FALSE(std::filesystem::exists(run_file(2, ".args")));  // no download after the refusal
  EXPECT_EQ(read_file(run_file(1, ".stdin")), url_config(kAddress));
}

// The probe succeeds here and the download then writes half a body and exits 22, so the failure
// comes when a partial file already exists.
TEST_F(CurlStandIn, AFailedRefreshDownloadKeepsTheOldList) {
  const std::string old_list = "#EXTM3U\n#EXTINF:-1 group-title=\"Geral\",Canal Antigo\nhttp://127.0.0.1/antigo.ts\n";
  const auto cached = folders.cache() / cache_file_name("web_", kAddress);
  // The file has to be there before the entry is added, because adding it also loads the catalogue
  // from it, as the item count below confirms.
  write_file(cached, old_list);
  add_or_update_playlist(app, "Antiga", cached, kAddress);
  // A copy and not a reference, so that it still holds the old values when compared after the
  // refresh.
  const PlaylistEntry before = app.playlists.at(0);
  ASSERT_EQ(app.catalogue.items().size(), 1u);

  ScopedEnv act{kCurlActVariable, "fail-download"};
  start_playlist_job(app, RefreshJob{before.name, before.path, kAddress});
  ASSERT_TRUE(finish());
  EXPECT_FALSE(app.playlist_busy);
  EXPECT_FALSE(app.add_error);
  // A failed refresh reports in the status text; add_error, checked just above, stays empty.
  EXPECT_EQ(app.status_text,
            "Falha ao atualizar lista: Falha ao salvar os dados da playlist remota. A cópia anterior da lista foi "
            "mantida.");
  EXPECT_EQ(read_file(cached), old_list);
  EXPECT_EQ(files_in(folders.cache()), 1u);  // the half-written download is gone
  EXPECT_EQ(describe(app.playlists), describe({before}));
  EXPECT_EQ(describe(load_registry()), describe({before}));
  ASSERT_EQ(app.catalogue.items().size(), 1u);
  EXPECT_EQ(app.catalogue.items()[0].name(), "Canal Antigo");
  EXPECT_TRUE(std::filesystem::exists(run_file(2, ".args")));
  EXPECT_FALSE(std::filesystem::exists(run_file(3, ".args")));
  for (int run = 1; run <= 2; ++run) {
    EXPECT_EQ(read_file(run_file(run, ".args")).find("s3nh4"), std::string::npos);
    EXPECT_EQ(read_file(run_file(run, ".stdin")), url_config(kAddress));
  }
}

bool running(long id) { return testing_support::process_running(id); }

// Checks the condition every 5 ms and returns true as soon as it holds, or false after about 30 s.
// It does not poll the job, so conditions must come true without poll_playlist_job.
template <typename Done>
bool eventually(Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Takes three ways of stopping through the same steps, each against a curl that has already
// delivered half a body. Whatever the way, curl must end, its partial file must go and the old
// list must stay.
TEST_F(CurlStandIn, CancelAndShutdownEndADownloadWhoseCurlIgnoresTermination) {
  FetchLimits limits;
  // The hanging curl ignores SIGTERM, so a stop on Linux has to outlast the grace period; these
  // short values keep each case quick. The limits are not tied to the app, so they are put back at
  // the end.
  limits.watch_interval = std::chrono::milliseconds(10);
  limits.terminate_grace = std::chrono::milliseconds(200);
  set_fetch_limits(limits);
  const std::string old_list = "#EXTM3U\n#EXTINF:-1 group-title=\"Geral\",Canal Antigo\nhttp://127.0.0.1/antigo.ts\n";
  const auto cached = folders.cache() / cache_file_name("web_", kAddress);
  write_file(cached, old_list);
  add_or_update_playlist(app, "Antiga", cached, kAddress);
  const PlaylistEntry entry = app.playlists.at(0);
  ScopedEnv act{kCurlActVariable, "hang"};

  const struct {
    const char* how;
    PlaylistJob job;
    std::function<void(PlayerApp&)> stop;
    bool waits;  // returns only once curl has ended and its file is gone
  } cases[] = {
      {"Cancelar in the add window", WebListJob{kAddress, "Nova"}, [](PlayerApp& a) { cancel_playlist_job(a); }, false},
      {"Cancelar beside a refresh", RefreshJob{entry.name, entry.path, kAddress},
       [](PlayerApp& a) { cancel_playlist_job(a); }, false},
      {"shutdown", RefreshJob{entry.name, entry.path, kAddress},
       [](PlayerApp& a) {
         // Resetting the receiver here lets the check after the stop hold for this case too, as
         // stop_playlist_jobs is not given the app.
         a.job_receiver.reset();
         stop_playlist_jobs();
       },
       true},
  };
  int download_run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case makes two runs, a probe and a download, and the numbering goes on across cases, so
    // the downloads are runs 2, 4 and 6.
    download_run += 2;
    app.status_text.clear();
    app.add_error.reset();
    start_playlist_job(app, c.job);
    // The download runs: its temporary file holds half a body, and the progress shows it.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(run_file(download_run, ".pid")); }));
    // The pid file is written before the body, so its existence alone does not show that data has
    // arrived. Received bytes do, and by then the pid file is also complete enough for std::stol
    // below.
    ASSERT_TRUE(eventually([&] {
      const auto progress = playlist_job_progress(app);
      return progress && progress->received > 0;
    }));
    // The old list and the partial file beside it.
    EXPECT_EQ(files_in(folders.cache()), 2u);
    const long curl = std::stol(read_file(run_file(download_run, ".pid")));
    c.stop(app);
    EXPECT_FALSE(app.job_receiver);
    if (c.waits) {
      EXPECT_FALSE(running(curl));
      EXPECT_EQ(files_in(folders.cache()), 1u);
    } else {
      EXPECT_FALSE(app.playlist_busy);
      // Cancelling returns while curl may still be alive, so its end and the removal of its file
      // are awaited here instead of being expected at once.
      EXPECT_TRUE(eventually([&] { return !running(curl) && files_in(folders.cache()) == 1; }));
    }
    EXPECT_EQ(read_file(cached), old_list);
    EXPECT_EQ(describe(app.playlists), describe({entry}));
  }
  EXPECT_EQ(app.add_error, std::nullopt);  // the last case said nothing
  set_fetch_limits(FetchLimits{});
}

// Cancels straight after the start, without waiting for curl to run. The message for a new web
// list goes to add_error, the one for a refresh to the status text.
TEST_F(CurlStandIn, ACancelIsReportedWhereTheJobWasStarted) {
  ScopedEnv act{kCurlActVariable, "hang"};
  FetchLimits limits;
  limits.terminate_grace = std::chrono::milliseconds(100);
  set_fetch_limits(limits);
  start_playlist_job(app, WebListJob{kAddress, "Nova"});
  cancel_playlist_job(app);
  EXPECT_EQ(app.add_error, std::string(kCancelledMessage));
  // Sets a text as if a refresh were under way, so that the check below shows the cancel replacing
  // it.
  app.status_text = "Sincronizando 'Antiga' com o servidor...";
  start_playlist_job(app, RefreshJob{"Antiga", platform::path_to_text(folders.cache() / "web_x.m3u"), kAddress});
  cancel_playlist_job(app);
  EXPECT_EQ(app.status_text, "Atualização cancelada. A cópia anterior da lista foi mantida.");
  // A cancel does not wait for its job to end. This call does, so the count that follows is final
  // and no job is left when the limits are reset.
  stop_playlist_jobs();
  EXPECT_EQ(files_in(folders.cache()), 0u);
  set_fetch_limits(FetchLimits{});
}

}  // namespace
