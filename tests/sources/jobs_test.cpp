// Background playlist jobs with the real curl against the tests' own server: one thread per job,
// one outcome, only the newest job applied, and the outcome applied to the registry.
#include "sources/jobs.h"

#include <gtest/gtest.h>

#include <atomic>

#include "local_server.h"
#include "platform/background.h"
#include "platform/folders.h"
#include "registry_entries.h"
#include "sources/cache.h"
#include "sources/registry.h"
#include "user_folders.h"

using namespace orbe;

namespace {

using testing_support::describe;
using testing_support::LocalServer;
using testing_support::read_file;
using testing_support::UserFolders;
using testing_support::wait_until;
using testing_support::write_file;

const std::string kList = "#EXTM3U\n#EXTINF:-1 group-title=\"Geral\",Canal Um\nhttp://127.0.0.1/um.ts\n";
const std::string kNewList = kList + "#EXTINF:-1 group-title=\"Geral\",Canal Dois\nhttp://127.0.0.1/dois.ts\n";

std::atomic<int> g_wakes{0};
void count_wake() { ++g_wakes; }

class Jobs : public ::testing::Test {
 protected:
  UserFolders folders;
  LocalServer server;
  PlayerApp app;

  void SetUp() override {
    ASSERT_TRUE(server.started());
    server.put_file("lista.m3u", kList);
    server.put_file("nova.m3u", kNewList);
    g_wakes = 0;
    platform::set_wake_hook(&count_wake);
  }
  void TearDown() override { platform::set_wake_hook(nullptr); }

  // Polls as the frame cycle does, frame after frame, until the current job's outcome is applied.
  bool finish() {
    return wait_until([&] {
      poll_playlist_job(app);
      return !app.job_receiver;
    });
  }
  std::filesystem::path cached(const char* prefix, const std::string& address) const {
    return folders.cache() / cache_file_name(prefix, address);
  }
};

TEST_F(Jobs, AWebListIsDownloadedRegisteredSelectedAndTheWindowClosed) {
  const std::string address = server.url("/files/lista.m3u");
  app.show_add_window = true;
  app.add_error = "erro da tentativa anterior";
  start_playlist_job(app, WebListJob{address, "Minha Web"});
  EXPECT_TRUE(app.playlist_busy);
  EXPECT_FALSE(app.add_error);
  EXPECT_TRUE(app.job_receiver);

  ASSERT_TRUE(finish());
  EXPECT_FALSE(app.playlist_busy);
  EXPECT_FALSE(app.show_add_window);
  EXPECT_GE(g_wakes.load(), 1);
  const auto path = cached("web_", address);
  EXPECT_EQ(describe(app.playlists), "[Minha Web] [" + platform::path_to_text(path) + "] [" + address + "]\n");
  EXPECT_EQ(app.selected_playlist, 0u);
  EXPECT_EQ(read_file(path), kList);
  EXPECT_EQ(describe(load_registry()), describe(app.playlists));
  // The downloaded file is what the catalogue now holds.
  ASSERT_EQ(app.catalogue.items().size(), 1u);
  EXPECT_EQ(app.catalogue.items()[0].name(), "Canal Um");
  EXPECT_TRUE(app.status_text.starts_with("Carregados 1 itens")) << app.status_text;

  // The same address again is the same source: its entry is updated, not doubled.
  start_playlist_job(app, WebListJob{address, "Nome Novo"});
  ASSERT_TRUE(finish());
  EXPECT_EQ(describe(app.playlists), "[Nome Novo] [" + platform::path_to_text(path) + "] [" + address + "]\n");
}

TEST_F(Jobs, FailuresAreShownWhereTheJobWasStartedAndChangeNothing) {
  // The add window's jobs report in the window; a refresh from the top bar on the status line,
  // which says that the old copy stays.
  const struct {
    PlaylistJob job;
    std::string message;
    bool on_status_line;
  } cases[] = {
      {WebListJob{server.url("/status/404"), "Web"}, kProbeFailedMessage, false},
      {XtreamJob{server.url("/status/401"), "Xtream"},
       std::string("Falha ao conectar no Xtream: ") + kProbeFailedMessage, false},
      {RefreshJob{"Antiga", platform::path_to_text(folders.root / "antiga.m3u"),
                  server.url("/truncated/files/nova.m3u")},
       std::string("Falha ao atualizar lista: ") + kDownloadFailedMessage + " A cópia anterior da lista foi mantida.",
       true},
  };
  for (const auto& c : cases) {
    app.show_add_window = true;
    app.add_error.reset();
    app.status_text = "antes";
    start_playlist_job(app, c.job);
    ASSERT_TRUE(finish());
    if (c.on_status_line) {
      EXPECT_EQ(app.status_text, c.message);
      EXPECT_FALSE(app.add_error);
    } else {
      EXPECT_EQ(app.add_error, c.message);
      EXPECT_EQ(app.status_text, "antes");
    }
    EXPECT_TRUE(app.show_add_window);
    EXPECT_FALSE(app.playlist_busy);
  }
  EXPECT_TRUE(app.playlists.empty());
  EXPECT_FALSE(std::filesystem::exists(folders.registry()));
  EXPECT_FALSE(std::filesystem::exists(folders.root / "antiga.m3u"));
}

TEST_F(Jobs, ARefreshRewritesTheStoredPathAndTheStoredName) {
  // A list kept outside the cache folder is refreshed where it is.
  const auto path = folders.root / "minhas" / "lista.m3u";
  write_file(path, kList);
  const std::string address = server.url("/nohead/405/files/nova.m3u");
  add_or_update_playlist(app, "Original", path, address);
  rename_playlist(app, "Renomeada durante o download");
  app.add_error = "erro mostrado na janela";
  app.show_add_window = true;

  start_playlist_job(app, RefreshJob{"Original", platform::path_to_text(path), address});
  EXPECT_TRUE(app.playlist_busy);
  EXPECT_EQ(app.add_error, "erro mostrado na janela");  // a refresh leaves the window's error alone
  ASSERT_TRUE(finish());
  EXPECT_EQ(read_file(path), kNewList);
  EXPECT_EQ(app.catalogue.items().size(), 2u);  // reloaded from the refreshed file
  EXPECT_EQ(describe(app.playlists), "[Original] [" + platform::path_to_text(path) + "] [" + address + "]\n");
  EXPECT_FALSE(app.show_add_window);
  EXPECT_FALSE(std::filesystem::exists(folders.cache()) && !std::filesystem::is_empty(folders.cache()));
}

TEST_F(Jobs, AFailedRefreshKeepsTheOldListLoadable) {
  const std::string address = server.url("/files/lista.m3u");
  start_playlist_job(app, WebListJob{address, "Web"});
  ASSERT_TRUE(finish());
  const PlaylistEntry before = app.playlists.at(0);

  server.put_file("lista.m3u", kNewList);
  start_playlist_job(app, RefreshJob{before.name, before.path, server.url("/truncated/files/lista.m3u")});
  ASSERT_TRUE(finish());
  EXPECT_EQ(app.status_text, std::string("Falha ao atualizar lista: ") + kDownloadFailedMessage +
                                 " A cópia anterior da lista foi mantida.");
  EXPECT_EQ(read_file(platform::text_to_path(before.path)), kList);
  EXPECT_EQ(describe(app.playlists), describe({before}));
  EXPECT_EQ(describe(load_registry()), describe({before}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders.cache()), {}), 1);
}

TEST_F(Jobs, ARefreshAnsweredWithAnEmptyBodyOrAPageKeepsTheListAndSaysWhatCame) {
  start_playlist_job(app, WebListJob{server.url("/files/nova.m3u"), "Lista"});
  ASSERT_TRUE(finish());
  const PlaylistEntry entry = app.playlists.at(0);
  ASSERT_EQ(app.catalogue.items().size(), 2u);
  const struct {
    const char* route;
    std::string what;
  } cases[] = {{"/empty", "uma resposta vazia"}, {"/html", "uma página HTML (116 B)"}};
  for (const auto& c : cases) {
    start_playlist_job(app, RefreshJob{entry.name, entry.path, server.url(c.route)});
    ASSERT_TRUE(finish());
    EXPECT_EQ(app.status_text, "Falha ao atualizar lista: O servidor não enviou uma playlist, e sim " + c.what +
                                   ". A cópia anterior da lista foi mantida.")
        << c.route;
    EXPECT_EQ(app.catalogue.items().size(), 2u) << c.route;
    EXPECT_EQ(read_file(platform::text_to_path(entry.path)), kNewList) << c.route;
    EXPECT_EQ(describe(load_registry()), describe({entry})) << c.route;
  }
}

TEST_F(Jobs, OnlyTheNewestJobsOutcomeIsApplied) {
  const std::string xtream_address = server.url("/gate/x/files/lista.m3u");
  const std::string web_address = server.url("/gate/w/files/nova.m3u");
  start_playlist_job(app, XtreamJob{xtream_address, "Xtream"});
  start_playlist_job(app, WebListJob{web_address, "Web"});

  // The superseded job finishes first; its outcome goes nowhere.
  ASSERT_TRUE(wait_until([&] { return server.release("x"); }));
  ASSERT_TRUE(wait_until([] { return g_wakes.load() == 1; }));
  for (int frame = 0; frame < 20; ++frame) poll_playlist_job(app);
  EXPECT_TRUE(app.playlists.empty());
  EXPECT_TRUE(app.playlist_busy);
  EXPECT_TRUE(app.job_receiver);
  // It still ran to its end and wrote its cache file.
  EXPECT_EQ(read_file(cached("xtream_", xtream_address)), kList);

  ASSERT_TRUE(wait_until([&] { return server.release("w"); }));
  ASSERT_TRUE(finish());
  EXPECT_EQ(describe(app.playlists),
            "[Web] [" + platform::path_to_text(cached("web_", web_address)) + "] [" + web_address + "]\n");
}

TEST_F(Jobs, StaysBusyWhileTheServerStalls) {
  app.show_add_window = true;
  start_playlist_job(app, WebListJob{server.url("/stall"), "Parada"});
  // curl limits only the connection phase: an accepting but silent server keeps the job running.
  ASSERT_TRUE(wait_until([&] {
    for (const auto& r : server.requests())
      if (r.target == "/stall") return true;
    return false;
  }));
  for (int frame = 0; frame < 50; ++frame) {
    poll_playlist_job(app);
    ASSERT_TRUE(app.playlist_busy);
    ASSERT_TRUE(app.job_receiver);
  }
  EXPECT_FALSE(app.add_error);
  server.kill();
  ASSERT_TRUE(finish());
  EXPECT_EQ(app.add_error, kProbeFailedMessage);
  EXPECT_FALSE(app.playlist_busy);
  EXPECT_TRUE(app.show_add_window);
}

TEST_F(Jobs, ShutdownDoesNotWaitForAJobBlockedInCurl) {
  start_playlist_job(app, WebListJob{server.url("/stall"), "Parada"});
  ASSERT_TRUE(wait_until([&] {
    for (const auto& r : server.requests())
      if (r.target == "/stall") return true;
    return false;
  }));
  // What the window's shutdown does first with a running job (before it stops the job): the
  // receiver is dropped and the wake hook removed. Both return while the job's thread is still
  // inside curl.
  app.job_receiver.reset();
  platform::set_wake_hook(nullptr);
  EXPECT_GE(platform::background_threads_running(), 1u);

  // When curl gives up at last, the outcome goes nowhere and wakes nothing.
  server.kill();
  ASSERT_TRUE(wait_until([] { return platform::background_threads_running() == 0; }));
  EXPECT_EQ(g_wakes.load(), 0);
  poll_playlist_job(app);
  EXPECT_TRUE(app.playlists.empty());
  EXPECT_FALSE(app.add_error);
}

}  // namespace
