// The top bar: what it shows for each registry state, and each of its actions.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "loopback_http.h"
#include "views_fixture.h"

using namespace orbe;

namespace {

using views_test::kSmallPlaylist;

constexpr const char* kTop = "##top_panel";
// Dear ImGui numbers combo popups by how deep they are nested, not by combo, so any combo opened
// straight from a panel gets this name. Its rows belong to this window and not to the bar.
constexpr const char* kComboPopup = "##Combo_00";

class TopBarTest : public views_test::ViewsTest {};

TEST_F(TopBarTest, RowShowsWhatTheRegistryStateAllows) {
  struct Case {
    const char* what;
    std::size_t entries;
    std::optional<std::size_t> selected;
    bool renaming;
    // Compared by left edge, each strictly greater than the one before, so two widgets at the same
    // x fail as well.
    std::vector<std::string> in_order;  // present, left to right
    std::vector<std::string> absent;
  };
  // An index past the end (7 of 2) shows "Nenhuma" like no selection, yet the refresh button is
  // still expected there. The rename editor needs both the flag and a selected entry.
  const Case cases[] = {
      {"empty registry",
       0,
       std::nullopt,
       false,
       {"📺 Lista:", "Nenhuma", "➕ Adicionar Lista", "⛶ Tela Cheia"},
       {"🔄 Atualizar Lista", "✏ Renomear", "🗑 Remover"}},
      {"second entry selected",
       2,
       1,
       false,
       {"📺 Lista:", "Lista 1", "🔄 Atualizar Lista", "➕ Adicionar Lista", "✏ Renomear", "🗑 Remover", "⛶ Tela Cheia"},
       {"Nenhuma", "💾", "✕"}},
      {"index out of range", 2, 7, false, {"📺 Lista:", "Nenhuma", "🔄 Atualizar Lista"}, {"Lista 0", "Lista 1"}},
      {"renaming",
       1,
       0,
       true,
       {"📺 Lista:", "Lista 0", "🔄 Atualizar Lista", "➕ Adicionar Lista", "💾", "✕", "🗑 Remover", "⛶ Tela Cheia"},
       {"✏ Renomear"}},
      {"renaming with nothing selected", 1, std::nullopt, true, {"Nenhuma", "➕ Adicionar Lista"}, {"💾", "✕"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The registry is rebuilt by hand for each case. Its paths need not exist, because the frames
    // only draw the entries and no file is loaded.
    app.playlists.clear();
    for (std::size_t i = 0; i < c.entries; ++i)
      app.playlists.push_back({"Lista " + std::to_string(i), "/nao/existe/" + std::to_string(i) + ".m3u", {}});
    app.selected_playlist = c.selected;
    app.renaming_playlist = c.renaming;
    driver.frames(app, 2);

    float previous_x = -1;
    for (const auto& text : c.in_order) {
      const RecordedItem* item = find_in(kTop, text);
      ASSERT_NE(item, nullptr) << text;
      EXPECT_GT(item->min.x, previous_x) << text << " is out of order";
      previous_x = item->min.x;
    }
    for (const auto& text : c.absent) EXPECT_EQ(find_in(kTop, text), nullptr) << text;

    // The full-screen button ends at the right edge of the bar (inside its margin of 8).
    const RecordedItem* full = find_in(kTop, "⛶ Tela Cheia");
    ASSERT_NE(full, nullptr);
    EXPECT_NEAR(full->max.x, driver.window_rect(kTop)->second.x - 8.0f, 1.0f);
  }
}

TEST_F(TopBarTest, PickingARowLoadsThatEntryEvenWhenItIsTheCurrentOne) {
  add_local("Primeira", kSmallPlaylist);
  add_local("Segunda", "#EXTM3U\n#EXTINF:-1,Único\nhttp://127.0.0.1:9/u\n");
  driver.frames(app, 2);
  ASSERT_TRUE(find_in(kTop, "Segunda"));  // the entry added last is the current one

  // The closed combo is found by the text it shows, which is the current entry's name. After a
  // pick it has to be looked up under the new name.
  ASSERT_TRUE(click_in(kTop, "Segunda"));
  const std::vector<std::string> rows = labels_in(kComboPopup);
  EXPECT_EQ(rows, (std::vector<std::string>{"Primeira", "Segunda"}));
  ASSERT_TRUE(click_in(kComboPopup, "Primeira"));
  EXPECT_EQ(app.selected_playlist, 0u);
  EXPECT_EQ(app.catalogue.items().size(), 5u);
  EXPECT_TRUE(labels_in(kComboPopup).empty()) << "the popup closes after a pick";

  // Picking the current row again reads its file from disk again.
  write_playlist("Primeira.m3u", "#EXTM3U\n#EXTINF:-1,Só um\nhttp://127.0.0.1:9/s\n");
  ASSERT_TRUE(click_in(kTop, "Primeira"));
  ASSERT_TRUE(click_in(kComboPopup, "Primeira"));
  EXPECT_EQ(app.selected_playlist, 0u);
  // The index was 0 before the pick too, so only the item count, down from 5 to 1, proves that the
  // file was read again.
  EXPECT_EQ(app.catalogue.items().size(), 1u);
}

TEST_F(TopBarTest, LongRegistryPopupStopsAt200PointsAndScrolls) {
  // Nothing is selected, so the closed combo reads "Nenhuma". Forty rows in 200 points would leave
  // 5 points each, less than a line of text, so a popup within the limit must have been capped.
  for (int i = 0; i < 40; ++i) app.playlists.push_back({"Lista " + std::to_string(i), "/x/" + std::to_string(i), {}});
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kTop, "Nenhuma"));
  // A popup that fits its contents has to measure them before its size settles, hence one more
  // frame than click_in draws.
  driver.frame(app);
  const auto popup = driver.window_rect(kComboPopup);
  ASSERT_TRUE(popup);
  EXPECT_LE(popup->second.y - popup->first.y, 200.0f);
  EXPECT_GE(popup->second.x - popup->first.x, 220.0f) << "at least as wide as the combo";
  EXPECT_TRUE(find_in(kComboPopup, "Lista 0"));
}

TEST_F(TopBarTest, AddButtonOpensTheWindowWithTheOldErrorCleared) {
  app.add_error = "erro antigo";
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kTop, "➕ Adicionar Lista"));
  EXPECT_TRUE(app.show_add_window);
  EXPECT_FALSE(app.add_error);
  // click_in has already drawn a frame after the click, so an error that had been kept would be on
  // screen by now.
  EXPECT_FALSE(driver.has_label("❌ erro antigo"));
}

TEST_F(TopBarTest, RenameEditorSavesTrimmedTextOrKeepsTheOldName) {
  add_local("Antiga", kSmallPlaylist);
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kTop, "✏ Renomear"));
  EXPECT_TRUE(app.renaming_playlist);
  EXPECT_EQ(app.rename_buffer, "Antiga");

  // Typed into the field: replace the whole text.
  ASSERT_TRUE(click_after("➕ Adicionar Lista"));
  // The field has no label to look up, so it was clicked as the first widget after the add button.
  // Selecting everything first makes the typing replace "Antiga" instead of adding to it.
  driver.press(app, ImGuiKey_A, ImGuiMod_Ctrl);
  type_text("  Nova Lista  ");
  // The spaces stay in the buffer while editing; trimming happens on saving.
  EXPECT_EQ(app.rename_buffer, "  Nova Lista  ");
  ASSERT_TRUE(click_in(kTop, "💾"));
  EXPECT_FALSE(app.renaming_playlist);
  EXPECT_EQ(app.playlists[0].name, "Nova Lista");
  // The separator right after the name shows that no trailing spaces reached the registry file.
  EXPECT_NE(testing_support::read_file(registry_file_path()).find("Nova Lista|"), std::string::npos);

  struct Case {
    const char* buffer;
    const char* button;
  };
  // A blank name, an empty one and a cancelled edit all close the editor and keep the name saved
  // above.
  for (const Case c : {Case{"   ", "💾"}, Case{"", "💾"}, Case{"Outra", "✕"}}) {
    SCOPED_TRACE(std::string(c.button) + " with '" + c.buffer + "'");
    ASSERT_TRUE(click_in(kTop, "✏ Renomear"));
    // Set only after the editor is open, because opening it fills the buffer with the current name
    // and would overwrite this text.
    app.rename_buffer = c.buffer;
    driver.frame(app);
    ASSERT_TRUE(click_in(kTop, c.button));
    EXPECT_FALSE(app.renaming_playlist);
    EXPECT_EQ(app.playlists[0].name, "Nova Lista");
    EXPECT_TRUE(find_in(kTop, "✏ Renomear"));
  }
}

TEST_F(TopBarTest, RemovingTheOnlyEntryLeavesNothingSelected) {
  add_local("Única", kSmallPlaylist);
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kTop, "🗑 Remover"));
  EXPECT_TRUE(app.playlists.empty());
  EXPECT_TRUE(app.catalogue.items().empty());
  EXPECT_EQ(app.status_text, "Nenhuma lista configurada.");
  EXPECT_TRUE(find_in(kTop, "Nenhuma"));
  for (const char* gone : {"🔄 Atualizar Lista", "✏ Renomear", "🗑 Remover"})
    EXPECT_FALSE(find_in(kTop, gone)) << gone;
}

TEST_F(TopBarTest, RefreshRereadsALocalFile) {
  add_local("Local", kSmallPlaylist);
  driver.frames(app, 2);
  ASSERT_EQ(app.catalogue.items().size(), 5u);
  write_playlist("Local.m3u", "#EXTM3U\n#EXTINF:-1,Só um\nhttp://127.0.0.1:9/s\n");
  ASSERT_TRUE(click_in(kTop, "🔄 Atualizar Lista"));
  EXPECT_EQ(app.catalogue.items().size(), 1u);
  EXPECT_EQ(app.status_text, "Lista 'Local' recarregada do disco.");
  // A local refresh finishes within the click, so there is no job to wait for, unlike with a
  // remote entry.
  EXPECT_FALSE(app.playlist_busy);
}

TEST_F(TopBarTest, RefreshDownloadsARemoteEntryAgainWithoutTouchingTheAddError) {
  // The server's list has two channels and the cached copy five, so the item count tells which of
  // them is loaded.
  LoopbackHttp server("#EXTM3U\n#EXTINF:-1,Um\nhttp://127.0.0.1:9/1\n#EXTINF:-1,Dois\nhttp://127.0.0.1:9/2\n");
  const auto cache = write_playlist("remota.m3u", kSmallPlaylist);
  app.playlists.push_back({"Remota", cache.string(), server.url("/lista.m3u")});
  app.selected_playlist = 0;
  load_playlist_file(app, cache);
  app.add_error = "erro anterior";
  driver.frames(app, 2);

  ASSERT_TRUE(click_in(kTop, "🔄 Atualizar Lista"));
  // The add window's error is not the refresh's to clear: it must survive the click that starts
  // the job.
  EXPECT_EQ(app.add_error, "erro anterior");
  // Up to 400 frames with 25 ms pauses, so a job that hangs fails the test after some 10 s.
  ASSERT_TRUE(frames_until([&] { return !app.playlist_busy; })) << "the job never ended";
  EXPECT_GE(server.requests(), 2) << "probe and download";
  EXPECT_EQ(app.catalogue.items().size(), 2u);
  // The download updates the entry in place, and the cache file is rewritten under the same path.
  EXPECT_EQ(app.playlists.size(), 1u);
  EXPECT_NE(testing_support::read_file(cache).find("Dois"), std::string::npos);
}

TEST_F(TopBarTest, AFailedRefreshSaysSoOnTheStatusLine) {
  std::string unreachable;
  {
    // The server is destroyed at the end of this block, which leaves an address with a real port
    // where nothing listens any more.
    LoopbackHttp gone("");
    unreachable = gone.url("/lista.m3u");
  }
  app.playlists.push_back({"Remota", (home / "r.m3u").string(), unreachable});
  app.selected_playlist = 0;
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kTop, "🔄 Atualizar Lista"));
  ASSERT_TRUE(frames_until([&] { return !app.playlist_busy; })) << "the job never ended";
  // Not "Sincronizando..." for good: the failure and that the old copy stays.
  EXPECT_TRUE(app.status_text.starts_with("Falha ao atualizar lista: ")) << app.status_text;
  EXPECT_TRUE(app.status_text.ends_with(" A cópia anterior da lista foi mantida.")) << app.status_text;
  // A refresh reports on the status line only; the add window must not open later with this
  // failure in it.
  EXPECT_FALSE(app.add_error);
}

TEST_F(TopBarTest, ARefreshShowsItsProgressOnTheStatusLineAndCanBeCancelled) {
  std::string body = "#EXTM3U\n";
  while (body.size() < 40000) body += "#EXTINF:-1 group-title=\"Geral\",Canal Novo\nhttp://127.0.0.1/novo.ts\n";
  // Half of the 40000 or more bytes arrive and then nothing more, so the download has progress to
  // show and cannot finish before it is cancelled.
  LoopbackHttp holding(body, LoopbackHttp::kHolding);
  const std::string old_list = "#EXTM3U\n#EXTINF:-1,Canal Antigo\nhttp://127.0.0.1/antigo.ts\n";
  const auto file = home / "r.m3u";
  testing_support::write_file(file, old_list);
  app.playlists.push_back({"Remota", file.string(), holding.url("/lista.m3u")});
  app.selected_playlist = 0;
  driver.frames(app, 2);
  EXPECT_FALSE(find_in(kTop, "Cancelar"));
  ASSERT_TRUE(click_in(kTop, "🔄 Atualizar Lista"));
  const std::string syncing = "Sincronizando 'Remota' com o servidor... ";
  // Waits for the amount as well as the name, since the job's first status may come before any
  // byte has arrived.
  ASSERT_TRUE(frames_until([&] {
    return app.status_text.starts_with(syncing) && app.status_text.find(" KB (") != std::string::npos;
  })) << app.status_text;
  EXPECT_TRUE(app.status_text.ends_with("/s)")) << app.status_text;
  const auto has_partial = [&] {
    // Looks only at the folder's top level, where the list itself lies. A default-constructed
    // iterator marks the end.
    return std::any_of(std::filesystem::directory_iterator(home.path()), std::filesystem::directory_iterator(),
                       [](const auto& e) { return e.path().filename().string().find(".part-") != std::string::npos; });
  };
  // Shows that the search does find the temporary file; without this, its absence further down
  // would prove nothing.
  EXPECT_TRUE(has_partial());
  ASSERT_TRUE(click_in(kTop, "Cancelar"));
  EXPECT_EQ(app.status_text, "Atualização cancelada. A cópia anterior da lista foi mantida.");
  // The app is free again in the frame of the click, while the temporary file may take longer to
  // go, so that check polls.
  EXPECT_FALSE(app.playlist_busy);
  EXPECT_FALSE(find_in(kTop, "Cancelar"));
  // curl ends and its temporary file beside the list goes; the list stays as it was.
  EXPECT_TRUE(frames_until([&] { return !has_partial(); }));
  EXPECT_EQ(testing_support::read_file(file), old_list);
}

TEST_F(TopBarTest, FullScreenButtonSwitchesAndTheBarGoes) {
  driver.frames(app, 2);
  ASSERT_TRUE(click_in(kTop, "⛶ Tela Cheia"));
  EXPECT_TRUE(app.full_screen);
  // The whole history is compared: exactly one command, so a repeated request on the following
  // frame would fail.
  EXPECT_EQ(driver.full_screen_commands, std::vector<bool>{true});
  EXPECT_FALSE(driver.window_rect(kTop));
}

}  // namespace
