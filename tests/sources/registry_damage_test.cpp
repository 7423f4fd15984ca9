// The registry against damaged or foreign keys, sealing that fails, paths the file cannot hold,
// lines that are not UTF-8 and a registry kept behind a symbolic link: nothing of the user's is
// dropped or overwritten without a word.
#include <gtest/gtest.h>

#include "platform/data_protection.h"
#include "registry_entries.h"
#include "sources/registry.h"
#include "user_folders.h"

#ifndef _WIN32
#include "other_user.h"
#endif

using namespace orbe;

namespace {

namespace fs = std::filesystem;
using testing_support::describe;
using testing_support::read_file;
using testing_support::UserFolders;
using testing_support::write_file;

[[maybe_unused]] std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct RegistryTrust : ::testing::Test {
#ifndef _WIN32
  // What the tests write by hand is private, as Orbe's own files are: start-up has nothing to
  // tighten, and its message is about the case alone.
  testing_support::ScopedUmask private_files{077};
#endif
  UserFolders folders;
  PlayerApp app;
  fs::path key() const { return folders.app_folder() / "secret.key"; }

  fs::path list_file(const std::string& name) {
    const auto path = folders.root / "listas" / name;
    write_file(path, "#EXTM3U\n#EXTINF:-1," + name + "\nhttp://127.0.0.1/" + name + ".ts\n");
    return path;
  }
  // Two remote lists and a local one, saved with a good key.
  std::string save_three() {
    EXPECT_FALSE(
        save_registry({{"Xtream", "/cache/xtream_1.m3u", std::string("http://x.tv/get.php?username=u&password=p")},
                       {"Local", "/listas/l.m3u", std::nullopt},
                       {"Web", "/cache/web_2.m3u", std::string("https://w.tv/lista.m3u")}}));
    return read_file(folders.registry());
  }
};

#ifndef _WIN32

// Every way the key can be damaged: set aside (never overwritten), a new key made, the user told
// which lists need their address again, and the sealed fields kept in the file exactly as they
// were, so that putting the old key back brings the addresses back.
TEST_F(RegistryTrust, ADamagedKeyIsSetAsideAndTheSealedAddressesKept) {
  struct Case {
    const char* what;
    const char* problem;
    void (*damage)(const fs::path& key);
  };
  const Case cases[] = {
      {"too short", "tem 5 bytes em vez de 32", [](const fs::path& k) { write_file(k, "curta"); }},
      {"too long", "tem 64 bytes em vez de 32", [](const fs::path& k) { write_file(k, std::string(64, 'k')); }},
      {"empty", "tem 0 bytes em vez de 32", [](const fs::path& k) { write_file(k, ""); }},
      {"a folder", "é uma pasta",
       [](const fs::path& k) {
         fs::remove(k);
         fs::create_directory(k);
         write_file(k / "dentro.txt", "algo");
       }},
      {"a link", "é um link simbólico",
       [](const fs::path& k) {
         fs::rename(k, k.parent_path() / "noutro-lugar.key");
         fs::create_symlink("noutro-lugar.key", k);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserFolders own;  // a fresh set of folders for each case
    const fs::path key = own.app_folder() / "secret.key";
    ASSERT_FALSE(save_registry({{"Xtream", "/cache/xtream_1.m3u", std::string("http://x.tv/get.php?password=p")},
                                {"Local", "/listas/l.m3u", std::nullopt}}));
    const std::string before = read_file(own.registry());
    const std::string good_key = read_file(key);
    c.damage(key);
    const bool was_folder = fs::is_directory(key);
    const bool was_link = fs::is_symlink(key);
    const std::string damaged = was_folder || was_link ? "" : read_file(key);

    const RegistryOpening opening = open_registry(true);
    EXPECT_EQ(describe(opening.entries),
              "[Xtream] [/cache/xtream_1.m3u] [<sem url>]\n[Local] [/listas/l.m3u] [<sem url>]\n");
    EXPECT_EQ(opening.notice, std::string("A chave secret.key estava danificada (") + c.problem +
                                  "): foi guardada como secret.key.danificada-1 e uma nova chave foi criada. "
                                  "Os endereços de 'Xtream' não puderam ser abertos com a chave atual e foram "
                                  "mantidos como estavam; adicione essas listas de novo para poder atualizá-las.");
    // The damaged key is kept as it was, beside a new usable one.
    const fs::path aside = own.app_folder() / "secret.key.danificada-1";
    EXPECT_EQ(fs::is_directory(aside), was_folder);
    EXPECT_EQ(fs::is_symlink(aside), was_link);
    if (!was_folder && !was_link) {
      EXPECT_EQ(read_file(aside), damaged);
    }
    EXPECT_EQ(fs::file_size(key), 32u);
    EXPECT_FALSE(fs::is_symlink(key));

    // Saving keeps the field that cannot be opened, byte for byte; a new web list is added with
    // its address, sealed under the new key.
    EXPECT_FALSE(save_registry(opening.entries));
    EXPECT_EQ(read_file(own.registry()), before);
    PlayerApp fresh;
    fresh.playlists = opening.entries;
    const fs::path web = own.root / "web_3.m3u";
    write_file(web, "#EXTM3U\n");
    EXPECT_TRUE(add_or_update_playlist(fresh, "Nova", web, std::string("https://nova.tv/lista.m3u")));
    EXPECT_EQ(lines_of(read_file(own.registry()))[0], lines_of(before)[0]);
    EXPECT_EQ(describe(load_registry()),
              "[Xtream] [/cache/xtream_1.m3u] [<sem url>]\n[Local] [/listas/l.m3u] [<sem url>]\n"
              "[Nova] [" +
                  web.string() + "] [https://nova.tv/lista.m3u]\n");

    // The old key put back opens the old address again.
    fs::remove(key);
    write_file(key, good_key);
    EXPECT_EQ(load_registry()[0].url, "http://x.tv/get.php?password=p");
  }
}

// A key of the right size that opens nothing here (another account's, or replaced): it is not
// replaced, the fields stay as they were, and the user is told which lists are affected.
TEST_F(RegistryTrust, AForeignKeyIsLeftAloneAndTheFieldsKept) {
  const std::string before = save_three();
  write_file(key(), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"
                                "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20",
                                32));
  const std::string foreign = read_file(key());
  const RegistryOpening opening = open_registry(true);
  EXPECT_EQ(opening.notice,
            "Os endereços de 'Xtream', 'Web' não puderam ser abertos com a chave atual e foram mantidos "
            "como estavam; adicione essas listas de novo para poder atualizá-las.");
  EXPECT_EQ(read_file(key()), foreign);
  EXPECT_FALSE(save_registry(opening.entries));
  EXPECT_EQ(read_file(folders.registry()), before);

  // Renaming and removing others keep the unopened fields too.
  app.playlists = opening.entries;
  app.selected_playlist = 1;
  rename_playlist(app, "Local renomeada");
  app.selected_playlist = 0;
  remove_playlist(app);
  const auto lines = lines_of(read_file(folders.registry()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Local renomeada|/listas/l.m3u");
  EXPECT_EQ(lines[1], lines_of(before)[2]);
}

// With sealing failing in the save itself (the key cannot be used and nothing set it aside), an
// address is neither written plain nor dropped: the addition fails with a message, a save that
// would lose one writes nothing, and entries sealed earlier are still saved as they were.
TEST_F(RegistryTrust, WhenSealingFailsNoAddressIsWrittenPlainOrLost) {
  const std::string before = save_three();
  app.playlists = load_registry();
  fs::remove(key());
  fs::create_directory(key());  // unusable, and not set aside: no start-up ran

  const fs::path web = list_file("nova.m3u");
  EXPECT_FALSE(add_or_update_playlist(app, "Nova", web, std::string("https://nova.tv/segredo")));
  EXPECT_EQ(app.add_error,
            "A lista não foi adicionada: o endereço não pôde ser protegido com a chave secret.key "
            "(veja a mensagem do início), e um endereço nunca é gravado sem proteção.");
  EXPECT_EQ(app.status_text, app.add_error);
  EXPECT_EQ(app.playlists.size(), 3u);
  EXPECT_EQ(read_file(folders.registry()), before);

  // A plain address read from an older file cannot be sealed: the save writes nothing.
  std::vector<PlaylistEntry> with_plain = app.playlists;
  with_plain.push_back({"Antiga", "/cache/web_9.m3u", std::string("http://antiga.tv/lista")});
  EXPECT_EQ(save_registry(with_plain),
            "O registro de listas não foi salvo: o endereço de 'Antiga' não pôde ser "
            "protegido com a chave secret.key, e um endereço nunca é gravado sem proteção.");
  EXPECT_EQ(read_file(folders.registry()), before);
  EXPECT_EQ(read_file(folders.registry()).find("antiga.tv"), std::string::npos);

  // A local list needs no sealing and is added; the sealed fields of the others stay as they were.
  EXPECT_TRUE(add_or_update_playlist(app, "Local nova", list_file("local.m3u"), std::nullopt));
  const auto lines = lines_of(read_file(folders.registry()));
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i], lines_of(before)[i]);
}

#endif

// A path with "|" or a line break would come back as a broken entry: it is refused with the reason.
TEST_F(RegistryTrust, PathsTheFileCannotHoldAreRefused) {
  EXPECT_TRUE(add_or_update_playlist(app, "Boa", list_file("boa.m3u"), std::nullopt));
  const std::string before = read_file(folders.registry());
  const char* names[] = {"a|b.m3u", "a\nb.m3u", "a\rb.m3u", "|", "fim\n"};
  for (const char* name : names) {
#ifdef _WIN32
    if (std::string_view(name).find_first_of("|\r\n") != std::string_view::npos) continue;  // no such file there
#endif
    SCOPED_TRACE(name);
    app.add_error.reset();
    const fs::path file = list_file(name);
    EXPECT_FALSE(add_or_update_playlist(app, "Estranha", file, std::nullopt));
    ASSERT_TRUE(app.add_error);
    EXPECT_NE(app.add_error->find("contém '|' ou uma quebra de linha, que o registro de listas não consegue guardar"),
              std::string::npos)
        << *app.add_error;
    EXPECT_EQ(app.playlists.size(), 1u);
    EXPECT_EQ(read_file(folders.registry()), before);
  }
  EXPECT_EQ(describe(load_registry()), describe(app.playlists));
}

// Lines that are not UTF-8 no longer hide the whole registry: the others load, the file is set
// aside and the status says where it went.
TEST_F(RegistryTrust, LinesThatAreNotUtf8HideNothingElse) {
  const std::string hand_edited =
      "Lista|/a.m3u\nNot\xED"
      "cias|/b.m3u\nOutra|/c.m3u\n\xFF\xFE|x\n";
  write_file(folders.registry(), hand_edited);
  const RegistryOpening opening = open_registry(true);
  EXPECT_EQ(describe(opening.entries), "[Lista] [/a.m3u] [<sem url>]\n[Outra] [/c.m3u] [<sem url>]\n");
  std::vector<std::string> aside;
  for (const auto& name : listing(folders.app_folder()))
    if (name.starts_with("playlists.txt.unreadable-")) aside.push_back(name);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_file(folders.app_folder() / aside[0]), hand_edited);
  EXPECT_EQ(opening.notice,
            "O registro tinha 2 linha(s) que não são texto UTF-8 e foram ignoradas; o arquivo "
            "original foi guardado em " +
                (folders.app_folder() / aside[0]).string() + ".");
  EXPECT_EQ(read_file(folders.registry()), "Lista|/a.m3u\nOutra|/c.m3u\n");
}

#ifndef _WIN32

// A registry kept in a dotfiles folder through a symbolic link stays a link; the file it names is
// replaced whole, beside itself.
TEST_F(RegistryTrust, ARegistryBehindASymbolicLinkKeepsTheLink) {
  const fs::path dotfiles = folders.root / "dotfiles" / "orbe";
  write_file(dotfiles / "playlists.txt", "Antiga|/a.m3u\n");
  fs::create_directories(folders.app_folder());
  fs::create_symlink("../../dotfiles/orbe/playlists.txt", folders.registry());

  EXPECT_EQ(describe(load_registry()), "[Antiga] [/a.m3u] [<sem url>]\n");
  EXPECT_FALSE(save_registry({{"Nova", "/b.m3u", std::nullopt}}));
  EXPECT_FALSE(save_registry({{"Nova", "/b.m3u", std::nullopt}, {"Web", "/c.m3u", std::string("http://c.tv/l")}}));
  EXPECT_TRUE(fs::is_symlink(folders.registry()));
  EXPECT_EQ(fs::read_symlink(folders.registry()), "../../dotfiles/orbe/playlists.txt");
  EXPECT_EQ(describe(load_registry()), "[Nova] [/b.m3u] [<sem url>]\n[Web] [/c.m3u] [http://c.tv/l]\n");
  EXPECT_EQ(listing(dotfiles), std::vector<std::string>{"playlists.txt"});
  // Nothing left beside the link but the key and the registry's lock (reads take it too).
  EXPECT_EQ(listing(folders.app_folder()), (std::vector<std::string>{"playlists.lock", "playlists.txt", "secret.key"}));
}

// A registry that cannot be written (here its link names a folder that is gone) says so where the
// user sees it; the list added stays in this window and nothing is reported as saved.
TEST_F(RegistryTrust, ARegistryThatCannotBeWrittenSaysSo) {
  const fs::path gone = folders.root / "pendrive" / "orbe";
  fs::create_directories(folders.app_folder());
  fs::create_symlink(gone / "playlists.txt", folders.registry());

  EXPECT_EQ(save_registry({{"Nova", "/b.m3u", std::nullopt}}),
            "O registro de listas não foi salvo: não foi possível gravar em " + gone.string() + ".");
  EXPECT_TRUE(add_or_update_playlist(app, "Local nova", list_file("local.m3u"), std::nullopt));
  EXPECT_EQ(app.status_text, "O registro de listas não foi salvo: não foi possível gravar em " + gone.string() + ".");
  ASSERT_EQ(app.playlists.size(), 1u);
  EXPECT_EQ(app.playlists[0].name, "Local nova");
  EXPECT_FALSE(fs::exists(gone));
}

#endif

}  // namespace
