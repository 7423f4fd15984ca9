// load_playlist_file: the M3U rules, the single-file item, failures, publishing and the status line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "catalogue/catalogue.h"
#include "catalogue/loader.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "support/test_support.h"

using namespace orbe;

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// Checks that a playlist gives the same catalogue whichever way it is loaded, and what a load
// leaves in the app. LoaderTest::load writes a text to a file, loads it with load_playlist_file
// and returns items_of, plain copies that compare with expected tables. Other tests feed the same
// text through load_playlist_text or in pieces and compare snapshots of everything published. The
// fixture's fixed clock makes status lines repeatable. piece_sizes() is shared by the whole
// process, so a test that changes it has to put it back.
struct Item {
  std::string name, group, category, url;
  MediaKind kind;
  // Compares all five members, so a difference in group alone fails even when the category comes
  // out the same.
  friend bool operator==(const Item&, const Item&) = default;
  // GoogleTest prints items with this in failures, and snapshot writes them with it too. A member
  // left out here would no longer be compared by the tests that use snapshots.
  friend std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << "{" << i.name << " | " << i.group << " | " << i.category << " | " << i.url << " | "
              << static_cast<int>(i.kind) << "}";
  }
};

// Group and category are looked up through the catalogue, so an item has to be passed to the
// catalogue that holds it. The order is that of the list, duplicates included.
std::vector<Item> items_of(const PlayerApp& app) {
  std::vector<Item> out;
  const Catalogue& c = app.catalogue;
  for (const MediaItem& m : c.items())
    out.push_back({std::string(m.name()), std::string(c.group_of(m)), std::string(c.category_of(m)),
                   std::string(m.url()), m.kind});
  return out;
}

struct LoaderTest : ::testing::Test {
  TempDir dir;
  PlayerApp app;
  // The start and end of a load read the same time, so the status says "0 ms" and can be compared
  // word for word.
  LoaderTest() {
    app.now = [] { return Clock::time_point{}; };
  }
  // The app is kept between calls, so the tab and the search text of an earlier load are still in
  // force for the next one. Tests about what a load keeps or clears rely on this.
  std::vector<Item> load(const std::string& text, const std::string& name = "lista.m3u") {
    const std::filesystem::path file = dir.path() / platform::text_to_path(name);
    write_file(file, text);
    load_playlist_file(app, file);
    return items_of(app);
  }
};

constexpr MediaKind C = MediaKind::Channel;
constexpr MediaKind M = MediaKind::Movie;
constexpr MediaKind S = MediaKind::Series;

// The name is what follows the last comma, so "O Filme, Parte 2" becomes "Parte 2". The option
// line between the second entry and its address does not use up the waiting name.
TEST_F(LoaderTest, WorkedExample) {
  const auto items = load(
      "#EXTM3U\n"
      "#EXTINF:-1 tvg-id=\"a\" tvg-logo=\"x.png\" group-title=\"Filmes | Ação\",O Filme, Parte 2\n"
      "video1.mp4\n"
      "#EXTINF:-1,Canal Local\n"
      "#EXTVLCOPT:some-option=1\n"
      "canal2.ts\n");
  EXPECT_EQ(items, (std::vector<Item>{{"Parte 2", "Filmes | Ação", "Ação", "video1.mp4", M},
                                      {"Canal Local", "Geral", "Geral", "canal2.ts", C}}));
  EXPECT_EQ(app.catalogue.channel_count(), 1u);
  EXPECT_EQ(app.catalogue.movie_count(), 1u);
  EXPECT_EQ(app.catalogue.series_count(), 0u);
  EXPECT_EQ(app.catalogue.kind(), C);
  EXPECT_EQ(app.status_text, "Carregados 2 itens em 0 ms (lista.m3u)");
  // Categories cover the current tab only, so the movie's "Ação" is missing here.
  EXPECT_EQ(app.catalogue.categories(), (std::vector<CategoryCount>{{"Geral", 1}}));
  // The list holds positions in items(), not within the tab: the one channel is item 1.
  EXPECT_EQ(app.catalogue.filtered(), (std::vector<std::uint32_t>{1}));
}

TEST_F(LoaderTest, LineRules) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Item> items;
  };
  // An entry without a group title goes back to "Geral", but one whose title is never closed keeps
  // the group in effect: D takes "Séries | Drama" from C, and X, with nothing before it, gets
  // "Geral". With two byte-order marks the second stays in front of #EXTINF, so that line is no
  // entry, its address finds no name waiting, and B is the only item.
  const std::vector<Case> cases = {
      {"indented lines and trailing spaces",
       "  \t#EXTINF:-1 group-title=\"Canais | TV\", Jornal  \u00A0\n   http://a/1.ts \t\n",
       {{"Jornal", "Canais | TV", "TV", "http://a/1.ts", C}}},
      {"last comma", "#EXTINF:-1,Jornal, Edição Noite\nu\n", {{"Edição Noite", "Geral", "Geral", "u", C}}},
      {"comma then spaces, and no comma",
       "#EXTINF:-1 group-title=\"Filmes\",   \nu1\n#EXTINF:-1 group-title=\"Filmes\"\nu2\n",
       {{"Canal sem nome", "Filmes", "Filmes", "u1", M}, {"Canal sem nome", "Filmes", "Filmes", "u2", M}}},
      {"last comma inside an attribute", "#EXTINF:-1 tvg-name=\"A, B\"\nu\n", {{"B\"", "Geral", "Geral", "u", C}}},
      {"no group title after a group, and an unclosed one",
       "#EXTINF:-1 group-title=\"Séries | Drama\",A\nu1\n#EXTINF:-1,B\nu2\n"
       "#EXTINF:-1 group-title=\"Séries | Drama\",C\nu3\n#EXTINF:-1 group-title=\"Aberto,D\nu4\n",
       {{"A", "Séries | Drama", "Drama", "u1", S},
        {"B", "Geral", "Geral", "u2", C},
        {"C", "Séries | Drama", "Drama", "u3", S},
        {"D", "Séries | Drama", "Drama", "u4", S}}},
      {"unclosed group title at the start",
       "#EXTINF:-1 group-title=\"Filmes,X\nu\n",
       {{"X", "Geral", "Geral", "u", C}}},
      {"empty group title", "#EXTINF:-1 group-title=\"\",X\nu\n", {{"X", "", "Geral", "u", C}}},
      {"group title taken exactly as written",
       "#EXTINF:-1 group-title=\"  Filmes | Ação \",X\nu\n",
       {{"X", "  Filmes | Ação ", "Ação", "u", M}}},
      {"first group-title, with no space around the equals sign",
       "#EXTINF:-1 group-title =\"A\" group-title=\"Filmes\" group-title=\"Séries\",X\nu\n",
       {{"X", "Filmes", "Filmes", "u", M}}},
      {"two #EXTINF lines then one address",
       "#EXTINF:-1 group-title=\"Filmes\",Um\n#EXTINF:-1 group-title=\"Séries\",Dois\nu\n",
       {{"Dois", "Séries", "Séries", "u", S}}},
      {"address without #EXTINF, and a second address",
       "orphan\n#EXTINF:-1,A\nu1\nu2\n",
       {{"A", "Geral", "Geral", "u1", C}}},
      {"blank lines, options and comments between",
       "#EXTINF:-1,A\n\n   \n#EXTVLCOPT:x=1\n# comment\n#extinf:-1,lower\n#EXTGRP:G\nu\n",
       {{"A", "Geral", "Geral", "u", C}}},
      {"lower-case #extinf is a comment",
       "#extinf:-1,A\nu\n",
       {{"Reproduzir lista.m3u", "Vídeo Individual", "Vídeo Individual", "", C}}},
      {"duplicates stay",
       "#EXTINF:-1,A\nu\n#EXTINF:-1,A\nu\n",
       {{"A", "Geral", "Geral", "u", C}, {"A", "Geral", "Geral", "u", C}}},
      {"last line without a line feed", "#EXTINF:-1,A\nu", {{"A", "Geral", "Geral", "u", C}}},
      {"a byte-order mark before #EXTINF is removed",
       "\xEF\xBB\xBF#EXTINF:-1,A\nu\n",
       {{"A", "Geral", "Geral", "u", C}}},
      {"only the leading byte-order mark is removed",
       "\xEF\xBB\xBF\xEF\xBB\xBF#EXTINF:-1,A\nu\n#EXTINF:-1,B\nv\n",
       {{"B", "Geral", "Geral", "v", C}}},
      {"a byte-order mark inside a name stays",
       "#EXTM3U\n#EXTINF:-1,\xEF\xBB\xBF"
       "A\nu\n",
       {{"\xEF\xBB\xBF"
         "A",
         "Geral", "Geral", "u", C}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto expected = c.items;
    // An empty address in the table stands for the loaded file itself, whose path is known only at
    // run time because the folder is temporary.
    for (Item& i : expected)
      if (i.url.empty()) i.url = platform::path_to_text(dir / "lista.m3u");
    EXPECT_EQ(load(c.text), expected);
  }
}

TEST_F(LoaderTest, CrlfGivesTheSameItemsAndLoneCarriageReturnsJoinLines) {
  const std::string lf = "#EXTM3U\n#EXTINF:-1 group-title=\"Filmes | Ação\",A \nu1\n\n#EXTINF:-1,B\nu2\n";
  std::string crlf;
  // Turns each line feed into a carriage return and line feed, leaving the other bytes as they
  // are.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(load(crlf), load(lf));
  std::string cr;
  for (char c : lf) cr += c == '\n' ? '\r' : c;
  // A lone carriage return does not end a line, so the text is one long line starting with
  // #EXTM3U. It holds no entry, and the item for the file itself is what remains.
  const auto items = load(cr);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "Reproduzir lista.m3u");
}

TEST_F(LoaderTest, SingleFileItem) {
  // A list without entries is taken as one thing to play, so the file's own path becomes the
  // address.
  EXPECT_EQ(load("", "lista.m3u"), (std::vector<Item>{{"Reproduzir lista.m3u", "Vídeo Individual", "Vídeo Individual",
                                                       platform::path_to_text(dir / "lista.m3u"), C}}));
  EXPECT_EQ(app.status_text, "Carregados 1 itens em 0 ms (lista.m3u)");
  // The #EXTINF line has no address after it and so gives no item, which leaves this list without
  // entries too.
  EXPECT_EQ(load("#EXTM3U\n# só comentários\n#EXTINF:-1,sem endereço\n", "só comentários.m3u8")[0].name,
            "Reproduzir só comentários.m3u8");
  // With no file name ("." and ".." components) the fixed texts stand in.
  write_file(dir / "sub" / "x", "");
  load_playlist_file(app, dir / "sub" / "..");
  ASSERT_EQ(app.catalogue.items().size(), 0u);  // a folder cannot be read
  PlayerApp other;
  other.now = app.now;
  // The text is handed over directly, so the path serves just for the name and the address, and a
  // folder will do.
  load_playlist_text(other, dir / "sub" / "..", "");
  ASSERT_EQ(other.catalogue.items().size(), 1u);
  EXPECT_EQ(other.catalogue.items()[0].name(), "Vídeo");
  EXPECT_EQ(other.status_text, "Carregados 1 itens em 0 ms (lista)");
  // A final "." is skipped and the folder before it gives the name, unlike "..", which gives none.
  load_playlist_text(other, dir / "sub" / ".", "");
  EXPECT_EQ(other.catalogue.items()[0].name(), "Reproduzir sub");
#ifndef _WIN32
  // The byte E9 followed by a dot is not UTF-8. The item's name and the status fall back to the
  // fixed texts, while the address still comes from the path.
  load_playlist_text(other, dir / "caf\xE9.m3u", "");  // not valid Unicode
  EXPECT_EQ(other.catalogue.items()[0].name(), "Vídeo");
  EXPECT_EQ(other.catalogue.items()[0].url(), platform::path_to_text(dir / "caf\xE9.m3u"));
  EXPECT_EQ(other.status_text, "Carregados 1 itens em 0 ms (lista)");
#endif
}

TEST_F(LoaderTest, FailuresEmptyTheCatalogueAndKeepTheFilterInputs) {
  // A list with movies alone moves the tab away from the channels, so the checks below can tell a
  // kept tab from one put back to its starting value.
  load("#EXTINF:-1 group-title=\"Filmes\",A\nu\n#EXTINF:-1 group-title=\"Filmes\",B\nv\n");
  ASSERT_EQ(app.catalogue.kind(), M);
  app.search_text = "a";
  select_category(app, "Filmes");

  load("#EXTINF:-1,Caf\xE9\nu\n");  // Latin-1
  EXPECT_EQ(app.status_text, "Erro ao ler arquivo: stream did not contain valid UTF-8");
  EXPECT_TRUE(app.catalogue.items().empty() && app.catalogue.filtered().empty() && app.catalogue.categories().empty());
  EXPECT_EQ(app.catalogue.channel_count() + app.catalogue.movie_count() + app.catalogue.series_count(), 0u);
  EXPECT_EQ(app.catalogue.kind(), M);
  // A failed load keeps the category; a successful one clears it, as
  // ALoadClearsTheCategoryAndKeepsTheSearch shows.
  EXPECT_EQ(app.catalogue.category(), "Filmes");
  EXPECT_EQ(app.search_text, "a");

  load_playlist_file(app, dir / "nao-existe.m3u");
  // Code 2 means a missing file on both platforms, so one expectation serves for each system's own
  // wording.
  EXPECT_EQ(app.status_text,
            "Erro ao ler arquivo: " + platform::os_error_description(2));  // ENOENT, ERROR_FILE_NOT_FOUND
  EXPECT_TRUE(app.catalogue.items().empty());
#ifndef _WIN32
  load_playlist_file(app, dir.path());
  EXPECT_EQ(app.status_text, "Erro ao ler arquivo: Is a directory (os error 21)");
#endif
  // Invalid UTF-8 far into a long list, after many good pieces.
  std::string big;
  while (big.size() < 3'000'000) big += "#EXTINF:-1 group-title=\"Canais\",Canal\nhttp://x/1.ts\n";
  // C3 opens a two-byte sequence and "(" cannot continue it. The three million bytes of good
  // entries before it must not be published either.
  EXPECT_EQ(load(big + "#EXTINF:-1,\xC3(\nu\n").size(), 0u);
  EXPECT_EQ(app.status_text, "Erro ao ler arquivo: stream did not contain valid UTF-8");
}

// What is not a regular file is never read (a FIFO would block the start-up for good, /dev/zero
// would never end), and a file beyond the size limit is refused at once, before any reading.
TEST_F(LoaderTest, OnlyRegularFilesWithinTheLimitAreRead) {
  // Shows that an ordinary file loads in this folder, so the refusals below are due to the files
  // themselves.
  load("#EXTINF:-1,A\nu\n");
  ASSERT_EQ(app.catalogue.items().size(), 1u);
  std::vector<std::pair<std::filesystem::path, std::string>> cases;
#ifdef _WIN32
  // A pipe whose server never writes (a read would wait for ever), and the null device.
  const std::wstring pipe_name = L"\\\\.\\pipe\\orbe-lista-" + std::to_wstring(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  cases.emplace_back(std::filesystem::path(pipe_name), "não é um arquivo comum");
  cases.emplace_back(std::filesystem::path(L"NUL"), "não é um arquivo comum");
#else
  // Nothing opens this FIFO for writing, so a plain open for reading would wait.
  ASSERT_EQ(::mkfifo((dir / "fila.m3u").c_str(), 0600), 0);
  cases.emplace_back(dir / "fila.m3u", "não é um arquivo comum");
  cases.emplace_back("/dev/zero", "não é um arquivo comum");
#endif
  const auto sparse = dir / "enorme.m3u";
  { std::ofstream create(sparse, std::ios::binary); }
  // 3 << 30 is 3221225472 bytes, which the message shows as "3,0 GB": its unit is 2^30 bytes, with
  // a decimal comma.
  std::filesystem::resize_file(sparse, std::uint64_t{3} << 30);  // sparse: no room taken
  cases.emplace_back(sparse, "o arquivo tem 3,0 GB, mais que o limite de 2,0 GB de uma playlist");
  for (const auto& [path, description] : cases) {
    // Fills the catalogue again before each refusal; otherwise the emptiness checked below could
    // be left over from the case before.
    load("#EXTINF:-1,A\nu\n");
    load_playlist_file(app, path);
    EXPECT_EQ(app.status_text, "Erro ao ler arquivo: " + description) << path;
    EXPECT_TRUE(app.catalogue.items().empty()) << path;
  }
#ifdef _WIN32
  // Closed only after the loop, as the pipe's name exists no longer than its handle.
  CloseHandle(pipe);
#endif
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// A list larger than the memory there is: in a child process whose address space is capped a
// little above what it already uses, the load ends in a message and an empty catalogue, and the
// process goes on (it exits by itself with the verdict).
TEST_F(LoaderTest, AListLargerThanTheMemoryIsAMessageNotAnEnd) {
  const auto file = dir / "grande.m3u";
  {
    // The inner scope closes the stream, so the file is fully written before the load opens it.
    std::ofstream out(file, std::ios::binary);
    const std::string entry = "#EXTINF:-1 group-title=\"Canais | Grupo\",Canal de teste\nhttp://127.0.0.1/live/1.ts\n";
    std::string block;
    while (block.size() < (1u << 20)) block += entry;
    // A block is at least 1 MiB, so 96 of them make a file about twice the 48 MiB of room granted
    // below.
    for (int i = 0; i < 96; ++i) out << block;
  }
  // Lowers the limit of the process it runs in and then ends that process, so it may be called
  // only inside EXPECT_EXIT.
  const auto load_under_a_cap = [&] {
    long pages = 0;
    // The first number in statm is the size of the address space in pages; times the page size it
    // gives bytes, the unit RLIMIT_AS uses.
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    rlimit cap{};
    // Measured from present use, because a fixed figure could lie below what the process already
    // occupies.
    cap.rlim_cur = cap.rlim_max = used + (rlim_t{48} << 20);
    ::setrlimit(RLIMIT_AS, &cap);
    load_playlist_file(app, file);
    const bool reported = app.status_text.starts_with("Erro ao ler arquivo: memória insuficiente") &&
                          app.catalogue.items().empty() && app.catalogue.filtered().empty();
    // _Exit runs no destructors, so the child does not touch the temporary folder, which belongs
    // to the parent's fixture.
    std::_Exit(reported ? 0 : 1);
  };
  // The statement runs in a child process, so the lowered limit does not reach the tests that
  // follow.
  EXPECT_EXIT(load_under_a_cap(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(LoaderTest, TabChoiceAfterALoad) {
  const std::string movies = "#EXTINF:-1 group-title=\"Filmes\",A\nu\n";
  const std::string series = "#EXTINF:-1 group-title=\"Séries\",B\nu\n";
  const std::string channels = "#EXTINF:-1,C\nu\n";
  // With no channels in the list the tab goes to the movies first, and to the series when there
  // are no movies either.
  load(movies + series);
  EXPECT_EQ(app.catalogue.kind(), M);
  load(series);
  EXPECT_EQ(app.catalogue.kind(), S);
  load(channels + movies);  // has channels: stays on the series tab, even though it is empty there
  EXPECT_EQ(app.catalogue.kind(), S);
  EXPECT_TRUE(app.catalogue.filtered().empty());
  EXPECT_TRUE(app.catalogue.categories().empty());
}

TEST_F(LoaderTest, ALoadClearsTheCategoryAndKeepsTheSearch) {
  load("#EXTINF:-1 group-title=\"Esportes\",Jogo\nu\n#EXTINF:-1 group-title=\"Notícias\",Jornal\nv\n");
  select_category(app, "Esportes");
  app.search_text = "  JOR ";
  load(
      "#EXTINF:-1 group-title=\"Esportes\",Jogo\nu\n#EXTINF:-1 group-title=\"Notícias\",Jornal\nv\n"
      "#EXTINF:-1,Outro jornal\nw\n");
  EXPECT_EQ(app.catalogue.category(), "");
  EXPECT_EQ(app.search_text, "  JOR ");
  // The kept search is applied to the new list, trimmed and in any letter case: "  JOR " finds
  // "Jornal" and "Outro jornal" but not "Jogo". With the category cleared, items outside
  // "Esportes" can appear.
  EXPECT_EQ(app.catalogue.filtered(), (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(LoaderTest, StatusMeasuresTheLoadWithTheAppClock) {
  Clock::time_point t{};
  // Each reading moves the clock on by 1.5 ms, so two readings are enough for a time above 0. The
  // lambda refers to the local t, so app.now must not be called once this test has returned.
  app.now = [&] {
    t += std::chrono::microseconds(1500);
    return t;
  };
  load("#EXTINF:-1,A\nu\n", "x.m3u");
  // Only the text around the number is checked, since the figure depends on how often the load
  // reads the clock.
  EXPECT_EQ(app.status_text.rfind("Carregados 1 itens em ", 0), 0u) << app.status_text;
  EXPECT_NE(app.status_text.find(" ms (x.m3u)"), std::string::npos) << app.status_text;
  EXPECT_NE(app.status_text, "Carregados 1 itens em 0 ms (x.m3u)");
}

// Reading in pieces: lines cut at piece ends, a line longer than a piece, a long list, and the
// same text loaded from memory in one piece.
TEST_F(LoaderTest, PiecesGiveTheSameCatalogueAsOneText) {
  std::string text = "\xEF\xBB\xBF#EXTM3U\r\n";
  // Groups rotate with i % 3 and every seventh name ends in accented letters, so cuts can fall
  // inside multi-byte characters and between different groups.
  for (int i = 0; i < 30000; ++i) {
    text += "#EXTINF:-1 tvg-id=\"" + std::to_string(i) + "\" group-title=\"" +
            (i % 3 == 0   ? "Filmes | Ação"
             : i % 3 == 1 ? "Séries | Drama"
                          : "Canais | Notícias") +
            "\",Nome " + std::to_string(i) + (i % 7 == 0 ? " çÃo\r\n" : "\r\n");
    // A second #EXTINF before the address replaces the waiting name. Item 20000 thus gets the
    // 700,000-letter name, and the count stays at 30000.
    if (i == 20000) text += "#EXTINF:-1 group-title=\"Longo\"," + std::string(700'000, 'N') + "\n";
    text += "http://h/" + std::to_string(i) + ".ts\n";
  }
  const auto from_file = load(text);
  PlayerApp other;
  other.now = app.now;
  load_playlist_text(other, dir / "lista.m3u", text);
  // Compares the names, groups, categories, addresses and kinds of all the items, in order.
  EXPECT_EQ(from_file, items_of(other));
  EXPECT_EQ(from_file.size(), 30000u);
  EXPECT_EQ(from_file[20000].name.size(), 700'000u);
  // Item 0 has the accented ending because 0 % 7 is 0, and its name must come without the carriage
  // return that ends the line.
  EXPECT_EQ(from_file[0].name, "Nome 0 çÃo");
  EXPECT_EQ(other.status_text, app.status_text);
}

// Everything a load publishes, for comparing two loads: the items, the counts, the status and, in
// every tab, the categories and the lists for an empty and a dense search.
std::string snapshot(PlayerApp& app) {
  std::ostringstream out;
  out << app.status_text << "\n";
  for (const Item& i : items_of(app)) out << i << "\n";
  out << app.catalogue.channel_count() << " " << app.catalogue.movie_count() << " " << app.catalogue.series_count()
      << " " << static_cast<int>(app.catalogue.kind()) << "\n";
  // Remembered because the loop below visits the three tabs, and the app is put back on this one
  // at the end.
  const MediaKind kind = app.catalogue.kind();
  for (MediaKind k : {C, M, S}) {
    // Also clears the category, so the lists written below cover the whole tab.
    select_kind(app, k);
    for (const CategoryCount& c : app.catalogue.categories()) out << c.text << "=" << c.count << " ";
    for (const char* query : {"", "a"}) {
      app.search_text = query;
      rebuild_filter(app);
      out << "\n" << query << ":";
      for (std::uint32_t i : app.catalogue.filtered()) out << " " << i;
    }
    out << "\n";
  }
  // Cleared before select_kind, which then rebuilds the lists without a search. The app is left
  // with no search and no category, whatever it had before.
  app.search_text.clear();
  select_kind(app, kind);
  return out.str();
}

// Small lists with every rule that reaches across lines: the group in effect (set, kept by an
// unclosed group title, "Geral" by none), a name waiting for its address, lines that are not
// entries, the byte order mark, CRLF, a last line without a line feed, HLS markers after entries,
// bad UTF-8 after entries, and no entry at all.
const std::vector<std::string> kCutCases = {
    "#EXTM3U\n#EXTINF:-1 group-title=\"Filmes | Ação\",A\nu1\n#EXTINF:-1 group-title=\"Aberto,B\nu2\n"
    "#EXTINF:-1,C\nu3\n#EXTINF:-1 group-title=\"Séries | Drama\",D\nu4\n#EXTINF:-1 group-title=\"sem fim,E\nu5\n",
    "#EXTINF:-1 group-title=\"Canais\",A\n#EXTINF:-1 group-title=\"Outro\",B\n\n# nota\nu\nsolto\n"
    "#EXTINF:-1 group-title=\"Canais\",\nv\n#EXTINF:-1 group-title=\"Canais\"\nw\n",
    "\xEF\xBB\xBF#EXTINF:-1 group-title=\"A,B\",Nome, com vírgula\r\nu\r\n  #EXTINF:-1 group-title=\"Longe\",Y\r\n"
    " v \r\n#EXTINF:-1 group-title=\"a\" group-title=\"b\",Z\r\nw",
    "#EXTM3U\n#EXTINF:-1,A\nu\n#EXTINF:-1 group-title=\"Filmes\",B\nv\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=640x360\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2\nhigh.m3u8\n",
    "#EXTINF:-1 group-title=\"Filmes\",A\nu\n#EXTINF:-1,B\nv\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg.ts\n",
    "#EXTINF:-1 group-title=\"Filmes\",A\nu\n#EXTINF:-1,B\nv\n#EXTINF:-1,\xFF\nw\n",
    "#EXTM3U\n#EXTINF:-1 group-title=\"Filmes\",A\n#EXTINF:-1 group-title=\"Séries\",B\n",
};

// Parsed in pieces cut wherever a piece may start after any byte (and with a second cut), every
// list gives exactly the catalogue of one piece.
TEST_F(LoaderTest, PiecesCutAtEveryByteGiveTheSingleTextResult) {
  for (const std::string& text : kCutCases) {
    PlayerApp one;
    one.now = app.now;
    load_playlist_text(one, dir / "lista.m3u", text);
    const std::string whole = snapshot(one);
    // Both ends are included: a cut at 0 or at text.size() leaves one piece empty, which must
    // change nothing.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      PlayerApp pieces;
      pieces.now = app.now;
      load_playlist_text_in_pieces(pieces, dir / "lista.m3u", text, {cut});
      ASSERT_EQ(snapshot(pieces), whole) << "cut at " << cut << " of:\n" << text;
      // The cuts are given in ascending order; at cut 0 and 1 the first piece is empty. Loading
      // into the same app again is fair, as snapshot has put back the tab and emptied the search.
      load_playlist_text_in_pieces(pieces, dir / "lista.m3u", text, {cut / 2, cut});
      ASSERT_EQ(snapshot(pieces), whole) << "cuts at " << cut / 2 << ", " << cut << " of:\n" << text;
    }
  }
}

// The same lists as files read in batches of every small size (lines longer than a batch
// included), so that batches end, carry over and grow everywhere.
TEST_F(LoaderTest, FilesReadInSmallBatchesGiveTheSingleTextResult) {
  // Copied before the loop, since piece_sizes() hands out the shared setting itself and not a
  // copy.
  const PieceSizes saved = piece_sizes();
  for (const std::string& text : kCutCases) {
    PlayerApp one;
    one.now = app.now;
    load_playlist_text(one, dir / "lista.m3u", text);
    const std::string whole = snapshot(one);
    // Runs from one byte up to one more than the text, so the last round reads the file in a
    // single batch with room to spare.
    for (std::size_t batch = 1; batch <= text.size() + 1; ++batch) {
      const std::filesystem::path file = dir.path() / "lista.m3u";
      write_file(file, text);
      PlayerApp pieces;
      pieces.now = app.now;
      piece_sizes() = PieceSizes{1, batch};
      load_playlist_file(pieces, file);
      // Put back before the check: a failing ASSERT leaves the test at once, and the tiny sizes
      // would stay in force for later tests.
      piece_sizes() = saved;
      ASSERT_EQ(snapshot(pieces), whole) << "batch " << batch << " of:\n" << text;
    }
  }
}

}  // namespace
