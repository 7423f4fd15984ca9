// The add-playlist window: what each tab and choice shows, the file pick, the local, web and
// Xtream paths with their messages, and closing while a download runs.
#include <chrono>
#include <string>
#include <vector>

#include "loopback_http.h"
#include "sources/cache.h"
#include "views_fixture.h"

using namespace orbe;

namespace {

using namespace std::chrono_literals;
using views_test::kSmallPlaylist;

constexpr const char* kWindow = "➕ Adicionar Nova Playlist";
// Input fields are looked up by their placeholder text, so these two strings have to follow the
// hints that the window shows.
constexpr const char* kNameHint = "Ex: Minha Lista M3U";
constexpr const char* kUrlHint = "https://exemplo.com/lista.m3u8";

class AddWindowTest : public views_test::ViewsTest {
 protected:
  // Opens the window through its flag instead of the top panel's button. Lookups read the last
  // recorded frame, so frames have to run before a test searches for its first widget.
  void SetUp() override {
    app.show_add_window = true;
    driver.frames(app, 2);
  }
};

// The lists name only the texts that tell one state from another; a text in neither list is not
// checked. "spinner" is looked up like any other label.
TEST_F(AddWindowTest, EachTabAndChoiceShowsItsFields) {
  struct Case {
    const char* what;
    AddTab tab;
    M3uSourceKind kind;
    bool full_url;
    bool busy;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  const Case cases[] = {
      {"local file",
       AddTab::M3uTab,
       M3uSourceKind::LocalFile,
       false,
       false,
       {"📺 Playlist M3U / M3U8", "⚡ Xtream Codes", "Origem da lista M3U:", "📁 Arquivo Local (.m3u, .m3u8)",
        "🌐 Apenas a URL Web", "Nome de Exibição da Lista:", kNameHint,
        "Arquivo no Computador:", "📂 Escolher Arquivo do Disco...", "💾 Adicionar Lista Local", "Fechar"},
       {"URL da Playlist M3U / M3U8:", "Nome de Exibição:"}},
      {"local file while a job runs",
       AddTab::M3uTab,
       M3uSourceKind::LocalFile,
       false,
       true,
       {"💾 Adicionar Lista Local"},
       {"spinner"}},
      {"web address",
       AddTab::M3uTab,
       M3uSourceKind::WebUrl,
       false,
       false,
       {"URL da Playlist M3U / M3U8:", kUrlHint, "💾 Validar e Salvar URL"},
       {"Arquivo no Computador:"}},
      {"web address while a job runs",
       AddTab::M3uTab,
       M3uSourceKind::WebUrl,
       false,
       true,
       {"spinner", "Validando URL e baixando playlist..."},
       {"💾 Validar e Salvar URL"}},
      {"xtream host",
       AddTab::XtreamTab,
       M3uSourceKind::LocalFile,
       false,
       false,
       {"Nome de Exibição:", "Ex: Servidor VIP", "Tenho a URL completa do Xtream", "Servidor / Host (URL com porta):",
        "Ex: http://servidor.com:8080", "Usuário:", "Senha:", "⚡ Conectar e Salvar", "Fechar"},
       {"URL Completa do Xtream:", "Origem da lista M3U:"}},
      {"xtream complete address",
       AddTab::XtreamTab,
       M3uSourceKind::LocalFile,
       true,
       false,
       {"URL Completa do Xtream:", "http://servidor.com:8080/get.php?username=...&password=..."},
       {"Usuário:", "Senha:"}},
      {"xtream while a job runs",
       AddTab::XtreamTab,
       M3uSourceKind::LocalFile,
       false,
       true,
       {"spinner", "Validando conexão com servidor Xtream..."},
       {"⚡ Conectar e Salvar"}},
  };
  // All cases share one app, so each sets all four fields; a field left out would keep the value
  // of the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.add_tab = c.tab;
    app.m3u_source_kind = c.kind;
    app.xtream_full_url_mode = c.full_url;
    // The flag is set by hand and no job runs, which shows that the flag alone switches between
    // button and spinner.
    app.playlist_busy = c.busy;
    driver.frame(app);
    for (const auto& text : c.shown) EXPECT_TRUE(find_in(kWindow, text)) << text;
    for (const auto& text : c.hidden) EXPECT_FALSE(find_in(kWindow, text)) << text;
  }
}

TEST_F(AddWindowTest, TabsRadiosAndCheckboxSetTheirFields) {
  // The order matters: the checkbox exists only on the Xtream tab and the source choice only on
  // the M3U tab, so each click needs the tab chosen before it. The web choice comes before the
  // local one, so that both clicks change the value.
  ASSERT_TRUE(click_in(kWindow, "⚡ Xtream Codes"));
  EXPECT_EQ(app.add_tab, AddTab::XtreamTab);
  ASSERT_TRUE(click_in(kWindow, "Tenho a URL completa do Xtream"));
  EXPECT_TRUE(app.xtream_full_url_mode);
  ASSERT_TRUE(click_in(kWindow, "📺 Playlist M3U / M3U8"));
  EXPECT_EQ(app.add_tab, AddTab::M3uTab);
  ASSERT_TRUE(click_in(kWindow, "🌐 Apenas a URL Web"));
  EXPECT_EQ(app.m3u_source_kind, M3uSourceKind::WebUrl);
  ASSERT_TRUE(click_in(kWindow, "📁 Arquivo Local (.m3u, .m3u8)"));
  EXPECT_EQ(app.m3u_source_kind, M3uSourceKind::LocalFile);
}

// An empty or blank name is replaced by the file name without its last extension, so
// "arquivo.tar.m3u" gives "arquivo.tar". A name that is not valid UTF-8 gives "Lista" instead,
// while a typed name stays as it is.
TEST_F(AddWindowTest, PickingAFileNamesTheListOnlyWhenNoNameWasTyped) {
  struct Case {
    const char* typed;
    platform::FileDialogResult result;
    std::string name;
    std::string shown;  // the file name beside the button
  };
  const Case cases[] = {
      {"", platform::FilePicked{"/listas/Canais Abertos.m3u"}, "Canais Abertos", "Canais Abertos.m3u"},
      {"Minha", platform::FilePicked{"/listas/Canais Abertos.m3u"}, "Minha", "Canais Abertos.m3u"},
      {" \t ", platform::FilePicked{"/listas/filmes.m3u8"}, "filmes", "filmes.m3u8"},
      {"", platform::FilePicked{"/listas/arquivo.tar.m3u"}, "arquivo.tar", "arquivo.tar.m3u"},
      {"", platform::FilePicked{"/listas/\xff\xfe.m3u"}, "Lista", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.add_name = c.typed;
    // Cleared so that the path checked below can only come from this case's click.
    app.chosen_file.reset();
    driver.next_file_dialog_result = c.result;
    ASSERT_TRUE(click_in(kWindow, "📂 Escolher Arquivo do Disco..."));
    EXPECT_EQ(app.add_name, c.name);
    ASSERT_TRUE(app.chosen_file);
    // The path is kept exactly as picked, even where its bytes cannot be shown as text.
    EXPECT_EQ(*app.chosen_file, std::get<platform::FilePicked>(c.result).path);
    // An empty text marks the case whose file name is not valid UTF-8; nothing is looked up for
    // it.
    if (!c.shown.empty()) {
      EXPECT_TRUE(find_in(kWindow, c.shown));
    }
  }

  // Cancelling changes nothing; a missing dialog program is reported and changes nothing else.
  const auto before = app.chosen_file;
  // The count proves that the dialog was really asked for. An unchanged file alone would also fit
  // a button that did nothing.
  const int calls = driver.file_dialog_calls;
  ASSERT_TRUE(click_in(kWindow, "📂 Escolher Arquivo do Disco..."));
  EXPECT_EQ(driver.file_dialog_calls, calls + 1);
  EXPECT_EQ(app.chosen_file, before);
  // Cancelling is a choice of the user and leaves no message, unlike the unavailable dialog below.
  EXPECT_FALSE(app.add_error);
  driver.next_file_dialog_result = platform::FileDialogUnavailable{"Instale o zenity ou o kdialog."};
  ASSERT_TRUE(click_in(kWindow, "📂 Escolher Arquivo do Disco..."));
  EXPECT_EQ(app.add_error, "Instale o zenity ou o kdialog.");
  EXPECT_EQ(app.chosen_file, before);
  EXPECT_TRUE(find_in(kWindow, "❌ Instale o zenity ou o kdialog."));
}

TEST_F(AddWindowTest, LocalListIsAddedAtOnceAndTheChosenFileIsUsedUp) {
  // Without a chosen file the click only reports the problem and leaves the window open for
  // another try.
  ASSERT_TRUE(click_in(kWindow, "💾 Adicionar Lista Local"));
  EXPECT_EQ(app.add_error, "Por favor, selecione um arquivo do computador.");
  EXPECT_TRUE(app.show_add_window);

  // A real file is needed, because adding the list also loads its entries into the catalogue.
  const auto file = write_playlist("Canais Abertos.m3u", kSmallPlaylist);
  driver.next_file_dialog_result = platform::FilePicked{file};
  ASSERT_TRUE(click_in(kWindow, "📂 Escolher Arquivo do Disco..."));
  ASSERT_TRUE(click_in(kWindow, "💾 Adicionar Lista Local"));
  // No waiting for frames here: the local path is finished by the time the click returns, whereas
  // the web tests below have to wait for theirs.
  EXPECT_FALSE(app.show_add_window);
  ASSERT_EQ(app.playlists.size(), 1u);
  EXPECT_EQ(app.playlists[0].name, "Canais Abertos");
  EXPECT_EQ(app.playlists[0].path, file.string());
  // The missing address is what sets a local list apart from a downloaded one, which keeps its
  // address.
  EXPECT_FALSE(app.playlists[0].url);
  EXPECT_EQ(app.catalogue.items().size(), 5u);

  // Reopened: the typed name is still there, the file is not.
  ASSERT_TRUE(click_in("##top_panel", "➕ Adicionar Lista"));
  EXPECT_EQ(app.add_name, "Canais Abertos");
  ASSERT_TRUE(click_in(kWindow, "💾 Adicionar Lista Local"));
  EXPECT_EQ(app.add_error, "Por favor, selecione um arquivo do computador.");
  // The refused second attempt must not register the same file again.
  EXPECT_EQ(app.playlists.size(), 1u);
}

TEST_F(AddWindowTest, WebAddressMustBeginWithALowercaseScheme) {
  app.m3u_source_kind = M3uSourceKind::WebUrl;
  for (const char* address : {"HTTP://127.0.0.1/lista.m3u", "ftp://127.0.0.1/lista.m3u", "127.0.0.1/lista.m3u", "  "}) {
    SCOPED_TRACE(address);
    app.m3u_url = address;
    // Removes the message of the previous address; otherwise it would satisfy the check even if
    // this click reported nothing.
    app.add_error.reset();
    driver.frame(app);
    ASSERT_TRUE(click_in(kWindow, "💾 Validar e Salvar URL"));
    EXPECT_EQ(app.add_error, "A URL deve iniciar com http:// ou https://");
    // The refusal comes before a job is started, so the button must stay usable.
    EXPECT_FALSE(app.playlist_busy);
    EXPECT_TRUE(find_in(kWindow, "❌ A URL deve iniciar com http:// ou https://"));
    EXPECT_EQ(app.m3u_url, address) << "typed values are kept";
  }
}

TEST_F(AddWindowTest, WebListTypedWithBlanksIsDownloadedTrimmedUnderTheDefaultName) {
  LoopbackHttp server(kSmallPlaylist);
  app.m3u_source_kind = M3uSourceKind::WebUrl;
  // A message planted beforehand, to see that a successful start removes it.
  app.add_error = "erro anterior";
  driver.frame(app);
  ASSERT_TRUE(click_in(kWindow, kUrlHint));
  // The blanks on both sides go through the field as typed, and the stored address below must come
  // out without them.
  type_text("  " + server.url("/lista.m3u") + "  ");
  ASSERT_TRUE(click_in(kWindow, "💾 Validar e Salvar URL"));
  EXPECT_FALSE(app.add_error) << "a job that starts clears the old message";

  // The download ends in the background and its outcome is taken in by a later frame, so the test
  // runs frames until the window closes itself.
  ASSERT_TRUE(frames_until([&] { return !app.show_add_window; })) << "the download never finished";
  ASSERT_EQ(app.playlists.size(), 1u);
  // No name was typed, so the list gets the default for web lists, not one derived from the
  // address.
  EXPECT_EQ(app.playlists[0].name, "Lista Web");
  EXPECT_EQ(app.playlists[0].url, server.url("/lista.m3u"));
  EXPECT_EQ(app.catalogue.items().size(), 5u);
  EXPECT_FALSE(app.playlist_busy);
}

TEST_F(AddWindowTest, SlashTypedIntoAnAddressStaysThereInsteadOfJumpingToTheSearch) {
  app.m3u_source_kind = M3uSourceKind::WebUrl;
  driver.frame(app);
  // The field has to hold the keyboard before the slash arrives; without it the key would be free
  // to act as a shortcut.
  ASSERT_TRUE(click_in(kWindow, kUrlHint));
  type_text("http:");
  for (int i = 0; i < 2; ++i) {  // a real keyboard sends the key and the character together
    driver.key(ImGuiKey_Slash, true);
    driver.type("/");
    driver.frame(app);
    // The release gets a frame of its own, so the second slash is a new press and not a key still
    // held.
    driver.key(ImGuiKey_Slash, false);
    driver.frame(app);
  }
  type_text("x");
  EXPECT_EQ(app.m3u_url, "http://x");
  EXPECT_TRUE(app.search_text.empty());
  EXPECT_FALSE(app.focus_search);
}

TEST_F(AddWindowTest, ClosingWhileTheSpinnerShowsKeepsTheDownloadGoing) {
  // The delayed answer keeps the job running long enough to close the window in the middle of it.
  LoopbackHttp slow(kSmallPlaylist, 600ms);
  app.m3u_source_kind = M3uSourceKind::WebUrl;
  app.m3u_url = slow.url("/lenta.m3u");
  app.add_name = "Lenta";
  driver.frame(app);
  ASSERT_TRUE(click_in(kWindow, "💾 Validar e Salvar URL"));
  ASSERT_TRUE(app.playlist_busy);
  EXPECT_TRUE(find_in(kWindow, "Validando URL e baixando playlist..."));
  ASSERT_TRUE(click_in(kWindow, "Fechar"));
  EXPECT_FALSE(app.show_add_window);
  // Closing clears the busy flag although the job goes on, so the flag cannot be used to wait for
  // the outcome; the test waits for the playlist instead.
  EXPECT_FALSE(app.playlist_busy);

  ASSERT_TRUE(frames_until([&] { return !app.playlists.empty(); })) << "the job's outcome never arrived";
  EXPECT_EQ(app.playlists[0].name, "Lenta");
  // The late outcome adds the list without opening the window again.
  EXPECT_FALSE(app.show_add_window);
}

TEST_F(AddWindowTest, TheSpinnerShowsTheBytesReceivedAndCancelarStopsTheDownload) {
  // Half of at least 40000 bytes is about 20 KB, so the progress text is in KB, as the search
  // below expects.
  std::string body = "#EXTM3U\n";
  while (body.size() < 40000) body += "#EXTINF:-1 group-title=\"Geral\",Canal\nhttp://127.0.0.1/canal.ts\n";
  // The server holds back the rest of the body, so the download cannot finish by itself and only
  // the cancel can end it.
  LoopbackHttp holding(body, LoopbackHttp::kHolding);
  app.m3u_source_kind = M3uSourceKind::WebUrl;
  app.m3u_url = holding.url("/parada.m3u");
  app.add_name = "Parada";
  driver.frame(app);
  ASSERT_TRUE(click_in(kWindow, "💾 Validar e Salvar URL"));
  ASSERT_TRUE(app.playlist_busy);
  // Half the body has arrived, and the line beside the spinner says how much and how fast.
  const std::string busy = "Validando URL e baixando playlist... ";
  ASSERT_TRUE(frames_until([&] {
    // Amount and speed vary from run to run, so the label is recognised by its fixed start, its "
    // KB (" and its "/s)" end.
    for (const auto& text : labels_in(kWindow))
      if (text.starts_with(busy) && text.ends_with("/s)") && text.find(" KB (") != std::string::npos) return true;
    return false;
  })) << "no progress shown";
  const auto cache = cache_folder();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), {}), 1);  // the temporary file

  ASSERT_TRUE(click_in(kWindow, "Cancelar"));
  EXPECT_FALSE(app.playlist_busy);
  // Cancelling leaves the window open with the button back, so another try is possible; "Fechar"
  // closes the window and lets the job go on.
  EXPECT_TRUE(app.show_add_window);
  EXPECT_TRUE(find_in(kWindow, "❌ Download cancelado."));
  EXPECT_TRUE(find_in(kWindow, "💾 Validar e Salvar URL"));
  // curl is ended and its temporary file goes; nothing is registered, however many frames pass.
  EXPECT_TRUE(frames_until(
      [&] { return std::filesystem::directory_iterator(cache) == std::filesystem::directory_iterator(); }));
  // These frames give a late outcome the chance to arrive, which would wrongly add the list.
  driver.frames(app, 5);
  EXPECT_TRUE(app.playlists.empty());
}

TEST_F(AddWindowTest, XtreamButtonRunsTheConnectionChecks) {
  app.add_tab = AddTab::XtreamTab;
  driver.frame(app);
  ASSERT_TRUE(click_in(kWindow, "Ex: http://servidor.com:8080"));
  // The address lacks its scheme, so the check fails before any connection is tried and the test
  // needs no server.
  type_text("servidor.com:8080");
  EXPECT_EQ(app.xtream_host, "servidor.com:8080");
  // This field is reached through the caption in front of it, not through a placeholder as the
  // host field is.
  ASSERT_TRUE(click_after("Senha:"));
  type_text("segredo");
  EXPECT_EQ(app.xtream_password, "segredo");
  ASSERT_TRUE(click_in(kWindow, "⚡ Conectar e Salvar"));
  // The user name was left empty, yet the message is about the host.
  EXPECT_EQ(app.add_error, "O Host deve começar com http:// ou https://");
  EXPECT_TRUE(find_in(kWindow, "❌ O Host deve começar com http:// ou https://"));
  EXPECT_FALSE(app.playlist_busy);
}

}  // namespace
