// The registry file (reading, writing, protection of the url field, the first-run seed, atomic
// replacement) and the registry operations on the application state.
#include "sources/registry.h"

#include "catalogue/loader.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "platform/data_protection.h"
#include "platform/process.h"
#include "registry_entries.h"
#include "saver_versions.h"
#include "user_folders.h"

#ifndef _WIN32
#include <signal.h>
#endif

using namespace orbe;

namespace {

using testing_support::describe;
using testing_support::NoUserFolders;
using testing_support::read_file;
using testing_support::UserFolders;
using testing_support::write_file;

// The names come back sorted because directory_iterator gives them in no fixed order. It throws if
// the folder does not exist, so tests call this once something has been written there.
std::vector<std::string> folder_listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// load_registry and save_registry take no path. They find the file through the environment
// variables that UserFolders sets, so each test works on its own fresh folder for as long as the
// fixture lives.
class RegistryFile : public ::testing::Test {
 protected:
  UserFolders folders;

  // The text is written byte for byte, without save_registry, so a test can load content that the
  // writer itself would not produce.
  std::vector<PlaylistEntry> load_text(const std::string& text) {
    write_file(folders.registry(), text);
    return load_registry();
  }
};

// Each row pairs a file's text with the describe() output expected for it, so skipped lines simply
// leave no output. "A|B|C|D" keeps the first three fields and drops the fourth. "sem barra" has no
// bar and is skipped, while "|" has one and counts as an entry with an empty name and path.
TEST_F(RegistryFile, ReadsEachLineByTheFileFormatRules) {
  const struct {
    const char* text;
    const char* entries;
  } cases[] = {
      {"Um|/a.m3u\nDois|/b.m3u|http://b.tv/x\n", "[Um] [/a.m3u] [<sem url>]\n[Dois] [/b.m3u] [http://b.tv/x]\n"},
      {"Um|/a.m3u\r\nDois|/b.m3u|http://b.tv/x\r\n", "[Um] [/a.m3u] [<sem url>]\n[Dois] [/b.m3u] [http://b.tv/x]\n"},
      {"  Minha Lista  |  C:\\listas\\a.m3u  \n", "[Minha Lista] [C:\\listas\\a.m3u] [<sem url>]\n"},
      {"A|B|\n", "[A] [B] [<sem url>]\n"},
      {"A|B|   \n", "[A] [B] [<sem url>]\n"},
      {"A|B|C|D\n", "[A] [B] [C]\n"},
      {"|\n", "[] [] [<sem url>]\n"},
      {"sem barra\n\n   \nA|B\n", "[A] [B] [<sem url>]\n"},
      {"A|B", "[A] [B] [<sem url>]\n"},                              // no final line feed
      {"A|B\r", "[A] [B] [<sem url>]\n"},                            // stray carriage return at the end
      {"\xC2\xA0Nome\xE2\x80\x83|B\n", "[Nome] [B] [<sem url>]\n"},  // Unicode white space
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(load_text(c.text)), c.entries) << c.text;
}

// An entry without a url is written as two fields with no trailing bar. With a url, a third field
// follows that starts with the protection marker.
TEST_F(RegistryFile, WritesNamePathAndAProtectedUrlOnly) {
  const std::string url = "http://servidor.tv/get.php?username=ana&password=S3gr3d0&type=m3u_plus&output=m3u8";
  save_registry({{"Local", "/listas/a.m3u", std::nullopt}, {"Remota", "/cache/xtream_1.m3u", url}});
  const std::string text = read_file(folders.registry());

  // The marker differs between platforms and the sealed bytes are not known beforehand, so the
  // literal comparison stops at the marker. Reading the file back covers the rest of the field.
  const std::string marker = platform::protection_marker();
  EXPECT_TRUE(text.starts_with("Local|/listas/a.m3u\nRemota|/cache/xtream_1.m3u|" + marker)) << text;
  EXPECT_TRUE(text.ends_with("\n"));
  EXPECT_EQ(text.find("S3gr3d0"), std::string::npos) << text;
  EXPECT_EQ(text.find("http"), std::string::npos) << text;
  EXPECT_EQ(describe(load_registry()),
            "[Local] [/listas/a.m3u] [<sem url>]\n[Remota] [/cache/xtream_1.m3u] [" + url + "]\n");

  // Saving an empty list must leave an empty file, not the previous content.
  save_registry({});
  EXPECT_EQ(read_file(folders.registry()), "");
}

// A url without the marker is still accepted when reading. Saving the loaded entries is what turns
// it into the protected form, with nothing lost on the way.
TEST_F(RegistryFile, RewritesAPlainUrlProtectedAtTheNextSave) {
  auto entries = load_text("Antiga|/cache/web_1.m3u|http://velho.tv/lista?password=antiga\n");
  ASSERT_EQ(describe(entries), "[Antiga] [/cache/web_1.m3u] [http://velho.tv/lista?password=antiga]\n");
  save_registry(entries);
  const std::string text = read_file(folders.registry());
  EXPECT_EQ(text.find("http://"), std::string::npos) << text;
  // The name "Antiga" stays readable in the file, but the search is case-sensitive, so only the
  // password "antiga" could match here.
  EXPECT_EQ(text.find("antiga"), std::string::npos) << text;
  EXPECT_EQ(describe(load_registry()), describe(entries));
}

// A url that cannot be recovered must not cost the whole line: name and path still load and the
// url is simply absent.
TEST_F(RegistryFile, AFieldThatCannotBeUnprotectedGivesNoUrl) {
  save_registry({{"Remota", "/cache/web_1.m3u", std::string("http://a.tv/lista")}});
  std::string text = read_file(folders.registry());
  const std::string marker = platform::protection_marker();
  // Position of the first character after the marker, where the sealed data begins.
  const std::size_t field = text.find(marker) + marker.size();
  // Makes sure that field + 4 falls inside the sealed data and not on the final line feed or
  // beyond the end.
  ASSERT_LT(field, text.size() - 8);

  std::string tampered = text;
  // 'A' becomes 'B' and anything else becomes 'A', so the character is sure to change. Both are
  // valid Base64, so this case gets past decoding and has to fail when the data is opened.
  tampered[field + 4] = tampered[field + 4] == 'A' ? 'B' : 'A';
  const std::string cases[] = {
      tampered,                                                  // the sealed bytes were changed
      text.substr(0, field) + "not base64!\n",                   // not Base64 at all
      text.substr(0, field) + "\n",                              // nothing after the marker
      "Remota|/cache/web_1.m3u|dpapi:AQAAANCMnd8BFdERjHoAwE\n",  // written by the other platforms' schemes
      "Remota|/cache/web_1.m3u|sbox1:bm90IGEgYm94\n",
  };
  for (const auto& bad : cases) EXPECT_EQ(describe(load_text(bad)), "[Remota] [/cache/web_1.m3u] [<sem url>]\n") << bad;

#ifndef _WIN32
  // Another user's key (here: the key is gone) cannot open the field either.
  write_file(folders.registry(), text);
  // The untampered text has just been put back, so the missing key is the only reason left for the
  // url to be absent.
  std::filesystem::remove(folders.app_folder() / "secret.key");
  EXPECT_EQ(describe(load_registry()), "[Remota] [/cache/web_1.m3u] [<sem url>]\n");
#endif
}

// The first save has a url to protect and the second has none, so secret.key may be in the folder
// beside the registry. Any other name would be a leftover of the replacement.
TEST_F(RegistryFile, ReplacesTheFileWithoutLeavingTemporaryFiles) {
  save_registry({{"Um", "/a.m3u", std::string("http://a.tv/1")}});
  save_registry({{"Dois", "/b.m3u", std::nullopt}});
  const auto names = folder_listing(folders.app_folder());
  for (const auto& name : names) EXPECT_TRUE(name == "playlists.txt" || name == "secret.key") << name;
  EXPECT_EQ(read_file(folders.registry()), "Dois|/b.m3u\n");
}

// Reading skips the line it cannot decode and leaves the file alone. The first save would lose
// that line for good, so the old file is kept under another name before it is replaced.
TEST_F(RegistryFile, MovesAFileThatIsNotUtf8AsideBeforeSaving) {
  // 0xED opens a multi-byte sequence in UTF-8, but a plain 'c' follows, so the second line is
  // invalid. The literal is split because 'c' is also a hex digit and would otherwise be taken
  // into the escape.
  const std::string hand_edited =
      "Lista|/a.m3u\nNot\xED"
      "cias|/b.m3u\n";  // Latin-1
  // The readable lines load; reading alone touches nothing.
  EXPECT_EQ(describe(load_text(hand_edited)), "[Lista] [/a.m3u] [<sem url>]\n");
  EXPECT_EQ(read_file(folders.registry()), hand_edited);

  save_registry({{"Nova", "/c.m3u", std::nullopt}});
  // By now the registry is valid UTF-8, so this second save must not set another file aside.
  save_registry({{"Nova", "/c.m3u", std::nullopt}, {"Outra", "/d.m3u", std::nullopt}});
  EXPECT_EQ(read_file(folders.registry()), "Nova|/c.m3u\nOutra|/d.m3u\n");
  std::vector<std::string> aside;
  for (const auto& name : folder_listing(folders.app_folder()))
    if (name.starts_with("playlists.txt.unreadable-")) aside.push_back(name);
  ASSERT_EQ(aside.size(), 1u);
  // The time in the name varies from run to run, so only its length is compared with the pattern.
  EXPECT_EQ(aside[0].size(), std::string("playlists.txt.unreadable-YYYYMMDD-HHMMSS").size()) << aside[0];
  EXPECT_EQ(read_file(folders.app_folder() / aside[0]), hand_edited);
}

// Loading can also write: when there is no registry but the seed file exists, load_registry
// returns one entry for it and saves that entry at once.
TEST_F(RegistryFile, SeedsTheFirstRunFromTheDownloadsFolder) {
  const auto seed = folders.profile / "Downloads" / kSeedFolder / "iptv-master.m3u";
  // Pins the length of the constant. The paths in this test are built from it, so they would
  // follow an accidental change without failing.
  EXPECT_EQ(std::string(kSeedFolder).size(), 73u);

  // No seed file: nothing registered, nothing written.
  EXPECT_TRUE(load_registry().empty());
  // A load that finds no seed must not create an empty registry.
  EXPECT_FALSE(std::filesystem::exists(folders.registry()));

  write_file(seed, "#EXTM3U\n");
  const auto entries = load_registry();
  EXPECT_EQ(describe(entries), "[Lista Principal] [" + seed.string() + "] [<sem url>]\n");
  EXPECT_EQ(read_file(folders.registry()), "Lista Principal|" + seed.string() + "\n");

  // A registry with entries is never seeded.
  save_registry({{"Minha", "/a.m3u", std::nullopt}});
  // The seed file is still in place here, so the absence of "Lista Principal" shows that the
  // existing entry prevented the seeding.
  EXPECT_EQ(describe(load_registry()), "[Minha] [/a.m3u] [<sem url>]\n");
}

// Seeding writes the registry too, so it has to set an unreadable file aside just as an ordinary
// save does.
TEST_F(RegistryFile, SeedingOverAnUnreadableFileKeepsThatFile) {
  // The explicit length of 12 keeps the zero bytes. Without it the string would end at the first
  // one, after three bytes.
  write_file(folders.registry(), std::string("\xFF\xFEL\0i\0s\0t\0a\0", 12));  // UTF-16, from another editor
  write_file(folders.profile / "Downloads" / kSeedFolder / "iptv-master.m3u", "#EXTM3U\n");
  // Nothing in the old file is readable, so the single entry is the seed.
  EXPECT_EQ(load_registry().size(), 1u);
  int aside = 0;
  // Each comparison adds 0 or 1, which makes the sum the number of files set aside.
  for (const auto& name : folder_listing(folders.app_folder())) aside += name.starts_with("playlists.txt.unreadable-");
  EXPECT_EQ(aside, 1);
}

// A plain TEST, because the fixture would set the very variables that have to be missing here.
TEST(RegistryWithoutUserFolders, UsesPlaylistsTxtInTheWorkingDirectory) {
  NoUserFolders none;
  EXPECT_EQ(registry_file_path(), std::filesystem::path("playlists.txt"));
  save_registry({{"Aqui", "a.m3u", std::string("http://a.tv/x")}});
  // NoUserFolders has made its root the working directory, so the relative path must lead there.
  EXPECT_TRUE(std::filesystem::exists(none.root / "playlists.txt"));
  EXPECT_EQ(describe(load_registry()), "[Aqui] [a.m3u] [http://a.tv/x]\n");
}

#ifndef _WIN32
// A save killed at any moment leaves the old file or the new one, never a mixture or nothing.
TEST_F(RegistryFile, SurvivesAKillDuringASave) {
  // The saver process builds its entries with the same function, so these two texts are the only
  // complete states it can write. They differ in length, 400 entries against 250, and in the
  // letter in every name, so a mixture equals neither.
  const std::string a = describe(testing_support::saver_version('A'));
  const std::string b = describe(testing_support::saver_version('B'));
  // A fixed seed repeats the same delays in every run, though where in a save a kill lands still
  // depends on scheduling.
  std::mt19937 random(20261220);
  // Microseconds, so from an immediate kill up to one after 30 ms.
  std::uniform_int_distribution<int> moment_us(0, 30000);
  int rounds_with_leftovers = 0;
  for (int round = 0; round < 25; ++round) {
    platform::SpawnRequest request;
    request.program = ORBE_REGISTRY_SAVER;
    request.stdin_mode = platform::StdinMode::Null;
    auto started = platform::spawn_process(request);
    ASSERT_TRUE(std::holds_alternative<platform::ChildProcess>(started)) << std::get<std::string>(started);
    auto& saver = std::get<platform::ChildProcess>(started);
    // Only the first round starts without a registry. A kill before the first save had finished
    // would leave no entries, which matches neither version, so the round waits up to 30 seconds
    // for the file to appear.
    if (round == 0) {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!std::filesystem::exists(folders.registry()) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(moment_us(random)));
    ::kill(saver.pid, SIGKILL);
    // Waits until the killed process is really gone, so nothing can still be writing when the
    // registry is read.
    const auto waited = platform::wait_process(saver);
    ASSERT_TRUE(std::holds_alternative<int>(waited));

    const std::string left = describe(load_registry());
    // The full text has hundreds of lines, so a failure prints just its first 400 characters.
    ASSERT_TRUE(left == a || left == b) << "round " << round << ":\n" << left.substr(0, 400);
    bool leftover = false;
    for (const auto& name : folder_listing(folders.app_folder())) {
      if (!name.starts_with("playlists.txt.tmp-")) continue;
      leftover = true;
      // Leftovers are removed so that the next round counts only its own.
      std::filesystem::remove(folders.app_folder() / name);
    }
    rounds_with_leftovers += leftover;
  }
  // Not a condition of the test, but shows that kills did land in the middle of saves.
  std::printf("rounds that left a temporary file behind: %d of 25\n", rounds_with_leftovers);
}
#endif

// ---- The operations on the application state

class RegistryOperations : public ::testing::Test {
 protected:
  // Declared before app, so the variables already point to the private folders when app is built
  // and still do when it is destroyed.
  UserFolders folders;
  PlayerApp app;

  // Writes a playlist with one item whose title is the file name, so a test can tell from the
  // catalogue which file was loaded.
  std::filesystem::path list_file(const std::string& name) {
    const auto path = folders.root / "listas" / name;
    write_file(path, "#EXTM3U\n#EXTINF:-1 group-title=\"Geral\"," + name + "\nhttp://127.0.0.1/" + name + ".ts\n");
    return path;
  }
  // The file name comes from the entry name, so adding the same name twice would reach the same
  // path and update the entry.
  void add(const std::string& name, std::optional<std::string> url = std::nullopt) {
    add_or_update_playlist(app, name, list_file(name + ".m3u"), std::move(url));
  }
  std::string names() const {
    std::string out;
    for (const auto& e : app.playlists) out += e.name + ";";
    return out;
  }
};

TEST_F(RegistryOperations, AddingAppendsSelectsAndSaves) {
  add("Um");
  add("Dois", "http://dois.tv/lista.m3u");
  EXPECT_EQ(names(), "Um;Dois;");
  EXPECT_EQ(app.selected_playlist, 1u);
  EXPECT_EQ(describe(load_registry()), describe(app.playlists));
}

// Entries are matched by path, not by name. Before the update "Tres" at index 2 is selected;
// afterwards the selection is on the updated entry at index 1, and the order has not changed.
TEST_F(RegistryOperations, AddingAKnownPathUpdatesThatEntryInPlace) {
  add("Um");
  add("Dois", "http://dois.tv/a");
  add("Tres");
  add_or_update_playlist(app, "Dois novo", folders.root / "listas" / "Dois.m3u", std::string("http://dois.tv/b"));
  EXPECT_EQ(names(), "Um;Dois novo;Tres;");
  EXPECT_EQ(app.playlists[1].url, "http://dois.tv/b");
  EXPECT_EQ(app.selected_playlist, 1u);
  EXPECT_EQ(describe(load_registry()), describe(app.playlists));
}

// A bar or line break inside a name would split its line in the file, so names are changed before
// they are stored. A bar becomes the broken bar U+00A6 and each line break character becomes one
// space, so "\r\n" gives two. The url may keep its bar because the file holds it only in protected
// form.
TEST_F(RegistryOperations, NamesWithBarsOrLineBreaksReadBackAsWritten) {
  const struct {
    const char* given;
    const char* kept;
  } cases[] = {
      {"Filmes | Ação", "Filmes \xC2\xA6 Ação"},
      {"linha1\nlinha2", "linha1 linha2"},
      {"a\r\nb|c|d",
       "a  b\xC2\xA6"
       "c\xC2\xA6"
       "d"},
  };
  // Each case gets its own file and therefore a new path, so the entry is appended and back() is
  // the one just added.
  int i = 0;
  for (const auto& c : cases) {
    add_or_update_playlist(app, c.given, list_file("l" + std::to_string(i++) + ".m3u"), std::string("http://a.tv/|x"));
    EXPECT_EQ(app.playlists.back().name, c.kept);
    EXPECT_EQ(app.playlists.back().url, "http://a.tv/|x");  // urls are kept as they are
  }
  // Renaming acts on the selected entry, which is the last one added. The line break at the end is
  // trimmed away and leaves no space behind.
  rename_playlist(app, "  novo|nome\r\n");
  EXPECT_EQ(app.playlists.back().name, "novo\xC2\xA6nome");
  rename_playlist(app, "dois\nlinhas");
  EXPECT_EQ(app.playlists.back().name, "dois linhas");
  EXPECT_EQ(describe(load_registry()), describe(app.playlists));
}

TEST_F(RegistryOperations, RenamingTrimsAndIgnoresBlankNames) {
  add("Um", "http://um.tv/a");
  const std::string path = app.playlists[0].path;
  rename_playlist(app, "  Nome Novo \t");
  EXPECT_EQ(app.playlists[0].name, "Nome Novo");
  EXPECT_EQ(app.playlists[0].path, path);
  EXPECT_EQ(app.playlists[0].url, "http://um.tv/a");
  // A no-break space counts as white space, so this name is blank and the old one stays.
  rename_playlist(app, " \xC2\xA0 ");
  EXPECT_EQ(app.playlists[0].name, "Nome Novo");
  EXPECT_EQ(describe(load_registry()), describe(app.playlists));

  app.selected_playlist = 5;  // out of range: nothing happens
  rename_playlist(app, "Outro");
  EXPECT_EQ(app.playlists[0].name, "Nome Novo");
}

// The selected index is kept if it is still valid. Removing index 1 of four leaves 1, now "Tres";
// removing index 2 of three leaves two entries, so the selection drops to 1.
TEST_F(RegistryOperations, RemovingSelectsTheNextEntryOrTheNewLast) {
  add("Um");
  add("Dois");
  add("Tres");
  add("Quatro");
  // A copy, because the entry that holds the path is about to be erased.
  const auto removed_path = app.playlists[1].path;
  app.selected_playlist = 1;
  remove_playlist(app);
  EXPECT_EQ(names(), "Um;Tres;Quatro;");
  EXPECT_EQ(app.selected_playlist, 1u);                // the entry that moved up
  EXPECT_TRUE(std::filesystem::exists(removed_path));  // its file stays

  app.selected_playlist = 2;
  remove_playlist(app);
  EXPECT_EQ(names(), "Um;Tres;");
  EXPECT_EQ(app.selected_playlist, 1u);  // the new last entry
  EXPECT_EQ(describe(load_registry()), describe(app.playlists));
}

TEST_F(RegistryOperations, RemovingTheOnlyEntryEmptiesEverything) {
  add("Um");
  // Fills the catalogue directly from records, so there is something to clear when the last entry
  // goes.
  load_playlist_records(app, {{"A", "Geral", "u"}, {"B", "Geral", "u"}, {"C", "Geral", "u"}});
  ASSERT_EQ(app.catalogue.categories(), (std::vector<CategoryCount>{{"Geral", 3}}));
  remove_playlist(app);
  EXPECT_TRUE(app.playlists.empty());
  EXPECT_FALSE(app.selected_playlist);
  EXPECT_TRUE(app.catalogue.items().empty());
  EXPECT_TRUE(app.catalogue.categories().empty());
  EXPECT_EQ(app.catalogue.channel_count() + app.catalogue.movie_count() + app.catalogue.series_count(), 0u);
  EXPECT_EQ(app.status_text, "Nenhuma lista configurada.");
  EXPECT_EQ(read_file(folders.registry()), "");

  remove_playlist(app);  // nothing selected: nothing happens
  EXPECT_EQ(app.status_text, "Nenhuma lista configurada.");
}

// Adding has left "Dois" selected, so index 0 is a real change of selection. The item's title,
// "Um.m3u", shows that the right file was read.
TEST_F(RegistryOperations, SelectingLoadsTheEntrysFileFromDisk) {
  add("Um");
  add("Dois");
  select_playlist(app, 0);
  EXPECT_EQ(app.selected_playlist, 0u);
  ASSERT_EQ(app.catalogue.items().size(), 1u);
  EXPECT_EQ(app.catalogue.items()[0].name(), "Um.m3u");

  // Picking the selected entry again reads its file again.
  write_file(folders.root / "listas" / "Um.m3u",
             "#EXTM3U\n#EXTINF:-1,A\nhttp://127.0.0.1/a\n#EXTINF:-1,B\nhttp://127.0.0.1/b\n");
  // The index is the same as before, so the count rising from 1 to 2 proves that the file was read
  // again.
  select_playlist(app, 0);
  EXPECT_EQ(app.catalogue.items().size(), 2u);

  // With two entries, 2 is the first index past the end.
  select_playlist(app, 2);  // out of range: nothing happens
  EXPECT_EQ(app.selected_playlist, 0u);
  EXPECT_EQ(app.catalogue.items().size(), 2u);
}

}  // namespace
