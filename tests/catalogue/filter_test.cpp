// Categories and the filtered list: tabs, categories, the search text, and the per-load index
// agreeing with a plain scan of the items.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/loader.h"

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
    return app.filtered_indices;
  }
};

TEST_F(FilterTest, CategoriesInByteOrderWithCounts) {
  std::vector<std::string> texts;
  for (const CategoryCount& c : app.categories) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"24/7", "Azul", "Ação", "ESPORTES", "Esportes", "Notícias", "Zapping",
                                             "filmes", "infantil", "Ópera"}));
  for (const CategoryCount& c : app.categories) EXPECT_EQ(c.count, 1u) << c.text;
  select_kind(app, MediaKind::Movie);
  EXPECT_EQ(app.categories, (std::vector<CategoryCount>{{"Ação", 1}}));
  select_kind(app, MediaKind::Series);
  EXPECT_TRUE(app.categories.empty());
  EXPECT_TRUE(app.filtered_indices.empty());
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
  EXPECT_EQ(app.filtered_indices, (Indices{5}));
  select_category(app, "Ação");
  EXPECT_EQ(app.filtered_indices, (Indices{5}));
  select_kind(app, MediaKind::Channel);  // clears the category
  EXPECT_EQ(app.selected_category, "");
  EXPECT_EQ(app.filtered_indices, (Indices{0, 1}));
  select_category(app, "Esportes");
  EXPECT_EQ(app.filtered_indices, (Indices{0}));
  select_category(app, "ESPORTES");
  EXPECT_EQ(app.filtered_indices, (Indices{1}));
  EXPECT_EQ(search("sportv"), (Indices{1}));
  EXPECT_EQ(search(""), (Indices{1}));
  select_category(app, "Ação");
  EXPECT_EQ(search("missão"), (Indices{}));  // a movie: not on this tab
  select_category(app, "Não existe");
  EXPECT_EQ(search(""), (Indices{}));
  select_category(app, "");
  EXPECT_EQ(app.filtered_indices.size(), 10u);
}

// Lists built by other means than a load (tests of other parts do this) are filtered by a scan.
TEST(Filter, ItemsAssembledByHand) {
  PlayerApp app;
  const std::string names[] = {"Ação", "Zeta", "AÇÃO 2"};
  app.items.push_back({names[0], "g", "Filmes", "u", MediaKind::Movie});
  app.items.push_back({names[1], "g", "Geral", "u", MediaKind::Channel});
  app.items.push_back({names[2], "g", "Filmes", "u", MediaKind::Movie});
  select_kind(app, MediaKind::Movie);
  EXPECT_EQ(app.categories, (std::vector<CategoryCount>{{"Filmes", 2}}));
  app.search_text = "ação";
  rebuild_filter(app);
  EXPECT_EQ(app.filtered_indices, (Indices{0, 2}));

  // Also when the list replaces a loaded one.
  load_playlist_text(app, "x.m3u", kList);
  app.items = {MediaItem{names[1], "g", "Geral", "u", MediaKind::Channel}};
  app.search_text = "zet";
  select_kind(app, MediaKind::Channel);
  EXPECT_EQ(app.filtered_indices, (Indices{0}));
  EXPECT_EQ(app.categories, (std::vector<CategoryCount>{{"Geral", 1}}));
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
  PlayerApp scanned;
  scanned.items = indexed.items;  // a copy of the list: no index
  const std::vector<std::string> queries = {"",     "a",        "ação",   "AÇÃO",       "the", "th",  "e s",
                                            "οδος", "οδοσ",     "ς",      "σ",          "i̇st", "東",  "🔥",
                                            " x ",  "esportes", "ΕΛΛΆΔΑ", "sporting a", "\n",  "xyz", "a a"};
  for (MediaKind kind : {MediaKind::Channel, MediaKind::Movie, MediaKind::Series}) {
    select_kind(indexed, kind);
    select_kind(scanned, kind);
    EXPECT_EQ(indexed.categories, scanned.categories);
    for (const std::string category : {"", "Ação", "Esportes", "Premium | ESPORTES", "ação"}) {
      select_category(indexed, category);
      select_category(scanned, category);
      for (const std::string& q : queries) {
        indexed.search_text = scanned.search_text = q;
        rebuild_filter(indexed);
        rebuild_filter(scanned);
        ASSERT_EQ(indexed.filtered_indices, scanned.filtered_indices)
            << static_cast<int>(kind) << " / " << category << " / " << q;
      }
    }
  }
}

}  // namespace
