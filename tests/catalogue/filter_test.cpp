// Categories and the filtered list: tabs, categories, the search text, and the per-load index
// agreeing with a plain scan of the items.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/loader.h"

using namespace orbe;

namespace {

using Indices = std::vector<std::uint32_t>;

const char* const kList =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"Canais | Esportes\",ESPN Brasil\nu0\n"
    "#EXTINF:-1 group-title=\"Canais | ESPORTES\",SporTV\nu1\n"
    "#EXTINF:-1 group-title=\"Canais | Notícias\",Jornal da Noite\nu2\n"
    "#EXTINF:-1 group-title=\"Canais | Ação\",Canal Ação\nu3\n"
    "#EXTINF:-1 group-title=\"Canais | Azul\",Azul  TV\nu4\n"
    "#EXTINF:-1 group-title=\"Filmes | Ação\",Missão Esportes\nu5\n"
    "#EXTINF:-1 group-title=\"Canais | Zapping\",Jornal 24h\nu6\n"
    "#EXTINF:-1 group-title=\"Canais | filmes\",Clube\nu7\n"
    "#EXTINF:-1 group-title=\"Canais | Ópera\",Ópera TV\nu8\n"
    "#EXTINF:-1 group-title=\"Canais | infantil\",Desenhos\nu9\n"
    "#EXTINF:-1 group-title=\"Canais | 24/7\",Azul TV 2\nu10\n";

struct FilterTest : ::testing::Test {
  PlayerApp app;
  void SetUp() override { load_playlist_text(app, "lista.m3u", kList); }
  Indices search(const std::string& text) {
    app.search_text = text;
    rebuild_filter(app);
    return app.catalogue.filtered();
  }
};

TEST_F(FilterTest, CategoriesInByteOrderWithCounts) {
  std::vector<std::string> texts;
  for (const CategoryCount& c : app.catalogue.categories()) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"24/7", "Azul", "Ação", "ESPORTES", "Esportes", "Notícias", "Zapping",
                                             "filmes", "infantil", "Ópera"}));
  for (const CategoryCount& c : app.catalogue.categories()) EXPECT_EQ(c.count, 1u) << c.text;
  select_kind(app, MediaKind::Movie);
  EXPECT_EQ(app.catalogue.categories(), (std::vector<CategoryCount>{{"Ação", 1}}));
  select_kind(app, MediaKind::Series);
  EXPECT_TRUE(app.catalogue.categories().empty());
  EXPECT_TRUE(app.catalogue.filtered().empty());
}

TEST_F(FilterTest, Search) {
  EXPECT_EQ(search(""), (Indices{0, 1, 2, 3, 4, 6, 7, 8, 9, 10}));
  EXPECT_EQ(search("   \t"), search(""));
  EXPECT_EQ(search("esportes"), (Indices{0, 1}));  // by category, in any letter case
  EXPECT_EQ(search(" JORNAL "), (Indices{2, 6}));
  EXPECT_EQ(search("azul tv"), (Indices{10}));  // one space typed: "Azul  TV" has two
  EXPECT_EQ(search("azul  tv"), (Indices{4}));
  EXPECT_EQ(search("acao"), (Indices{}));   // accents count
  EXPECT_EQ(search("AÇÃO"), (Indices{3}));  // name and category of item 3; item 5 is a movie
  EXPECT_EQ(search("ópera"), (Indices{8}));
  EXPECT_EQ(search("ÓPERA"), (Indices{8}));
  EXPECT_EQ(search("filmes"), (Indices{7}));  // the group "Canais | filmes" is not searched, its category is
  EXPECT_EQ(search("u1"), (Indices{}));       // nor are the addresses
  EXPECT_EQ(search("canais"), (Indices{}));   // nor the groups
  EXPECT_EQ(search("a"), (Indices{0, 2, 3, 4, 6, 8, 9, 10}));  // 9 by its category
}

TEST_F(FilterTest, TabsCategoriesAndSearchTogether) {
  app.search_text = "esportes";
  select_kind(app, MediaKind::Movie);  // keeps the search
  EXPECT_EQ(app.catalogue.filtered(), (Indices{5}));
  select_category(app, "Ação");
  EXPECT_EQ(app.catalogue.filtered(), (Indices{5}));
  select_kind(app, MediaKind::Channel);  // clears the category
  EXPECT_EQ(app.catalogue.category(), "");
  EXPECT_EQ(app.catalogue.filtered(), (Indices{0, 1}));
  select_category(app, "Esportes");
  EXPECT_EQ(app.catalogue.filtered(), (Indices{0}));
  select_category(app, "ESPORTES");
  EXPECT_EQ(app.catalogue.filtered(), (Indices{1}));
  EXPECT_EQ(search("sportv"), (Indices{1}));
  EXPECT_EQ(search(""), (Indices{1}));
  select_category(app, "Ação");
  EXPECT_EQ(search("missão"), (Indices{}));  // a movie: not on this tab
  select_category(app, "Não existe");
  EXPECT_EQ(search(""), (Indices{}));
  select_category(app, "");
  EXPECT_EQ(app.catalogue.filtered().size(), 10u);
}

// A catalogue built from records goes through the same classification and index as a load, and
// replacing a loaded list drops the old index with it.
TEST(Filter, CatalogueBuiltFromRecords) {
  PlayerApp app;
  load_playlist_records(app, {{"Ação", "Filmes", "u"}, {"Zeta", "Geral", "u"}, {"AÇÃO 2", "Filmes", "u"}});
  EXPECT_EQ(app.catalogue.movie_count(), 2u);
  select_kind(app, MediaKind::Movie);
  EXPECT_EQ(app.catalogue.categories(), (std::vector<CategoryCount>{{"Filmes", 2}}));
  app.search_text = "ação";
  rebuild_filter(app);
  EXPECT_EQ(app.catalogue.filtered(), (Indices{0, 2}));

  // Also when the list replaces a loaded one.
  load_playlist_text(app, "x.m3u", kList);
  load_playlist_records(app, {{"Zeta", "Geral", "u"}});
  app.search_text = "zet";
  select_kind(app, MediaKind::Channel);
  EXPECT_EQ(app.catalogue.filtered(), (Indices{0}));
  EXPECT_EQ(app.catalogue.categories(), (std::vector<CategoryCount>{{"Geral", 1}}));
  app.search_text = "esp";  // in the replaced list only
  rebuild_filter(app);
  EXPECT_EQ(app.catalogue.filtered(), (Indices{}));
}

// The index and the plain scan give the same lists on a large varied list.
TEST(Filter, IndexAgreesWithAScan) {
  std::string text = "#EXTM3U\n";
  const char* groups[] = {"Filmes | Ação", "Séries | Drama", "Canais | Esportes",  "",
                          "ΟΔΟΣ | Ελλάδα", "Live | TV ⚽",    "Premium | ESPORTES", "Filmes | ação"};
  const char* words[] = {"Ação", "ΟΔΟΣ", "Sporting", "İstanbul", "the", "THE", "a", "  ", "東京", "🔥", "Σ", "x"};
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    std::string name;
    for (int w = 0; w < 3; ++w) name += std::string(words[rng() % std::size(words)]) + (w < 2 ? " " : "");
    text += std::string("#EXTINF:-1 group-title=\"") + groups[rng() % std::size(groups)] + "\"," + name + "\nu\n";
  }
  PlayerApp indexed;
  load_playlist_text(indexed, "x.m3u", text);
  const std::vector<std::string> queries = {"",     "a",        "ação",   "AÇÃO",       "the", "th",  "e s",
                                            "οδος", "οδοσ",     "ς",      "σ",          "i̇st", "東",  "🔥",
                                            " x ",  "esportes", "ΕΛΛΆΔΑ", "sporting a", "\n",  "xyz", "a a"};
  for (MediaKind kind : {MediaKind::Channel, MediaKind::Movie, MediaKind::Series}) {
    select_kind(indexed, kind);
    EXPECT_EQ(indexed.catalogue.categories(), scan_categories(indexed.catalogue));
    for (const std::string category : {"", "Ação", "Esportes", "Premium | ESPORTES", "ação"}) {
      select_category(indexed, category);
      for (const std::string& q : queries) {
        indexed.search_text = q;
        rebuild_filter(indexed);
        ASSERT_EQ(indexed.catalogue.filtered(), scan_filter(indexed.catalogue, q))
            << static_cast<int>(kind) << " / " << category << " / " << q;
      }
    }
  }
}

}  // namespace

// A tab large enough that its names are lower-cased and searched in many runs on several threads:
// the runs' results join into the list one pass gives, for sparse, dense and category matches,
// and a kind searched for the first time after another one gets its own names.
TEST(Filter, LargeTabAgreesWithAScan) {
  std::string text = "#EXTM3U\n";
  const char* groups[] = {"Canais | Esportes", "Canais | Notícias", "Filmes | Ação", "Live | TV ⚽"};
  const char* words[] = {"Ação", "the", "SEGREDO", "é", "x", "Ñandú", "ΟΔΟΣ", "a"};
  std::mt19937 rng(11);
  for (int i = 0; i < 150000; ++i) {
    std::string name = std::string(words[rng() % std::size(words)]) + " " + words[rng() % std::size(words)];
    if (i % 997 == 0) name.clear();  // the placeholder name
    text += std::string("#EXTINF:-1 group-title=\"") + groups[rng() % std::size(groups)] + "\"," + name + "\nu\n";
  }
  PlayerApp app;
  load_playlist_text(app, "x.m3u", text);
  ASSERT_GT(app.catalogue.channel_count(), 100000u);
  for (MediaKind kind : {MediaKind::Movie, MediaKind::Channel}) {
    select_kind(app, kind);
    for (const std::string category : {"", "Notícias"}) {
      select_category(app, category);
      for (const std::string q : {"a", "segre", "ç", "é", "xyz", "esportes", "nal sem", "ação the", ""}) {
        app.search_text = q;
        rebuild_filter(app);
        ASSERT_EQ(app.catalogue.filtered(), scan_filter(app.catalogue, q))
            << static_cast<int>(kind) << " / " << category << " / " << q;
      }
    }
  }
}
