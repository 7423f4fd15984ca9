// classify_group: kind and category from a group title.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"

using namespace orbe;

namespace {

// Runs classify_group over a table of group titles and compares the kind and category with those
// each row expects. The rows pin down how a title is split: at its first bar when the left part
// holds a kind word, so "A Filmes | B | C" is a movie in "B | C"; otherwise the whole trimmed
// title is the category, as with "Premium | Esportes". A category left blank becomes "Geral". Rows
// do not depend on one another, so a new rule needs just a new row.
struct Case {
  const char* group;
  MediaKind kind;
  const char* category;
};

TEST(ClassifyGroup, Titles) {
  // Series words win over movie words: "Séries e Filmes" is a series. A movie word right of the
  // bar can set the kind but does not split the title, so "A | B | Filmes" is a movie whose
  // category is the full title.
  const Case cases[] = {
      {"Filmes | Ação", MediaKind::Movie, "Ação"},
      {"SÉRIES | Drama", MediaKind::Series, "Drama"},
      {"Canais | Esportes", MediaKind::Channel, "Esportes"},
      {"TV |", MediaKind::Channel, "Geral"},
      {"Séries|", MediaKind::Series, "Geral"},
      {"Premium | Esportes", MediaKind::Channel, "Premium | Esportes"},
      {"Premium | Temporada 1", MediaKind::Series, "Premium | Temporada 1"},
      {"A | B | Filmes", MediaKind::Movie, "A | B | Filmes"},
      {"A Filmes | B | C", MediaKind::Movie, "B | C"},
      {"|Filmes", MediaKind::Movie, "|Filmes"},
      {"Lançamentos 2024", MediaKind::Channel, "Lançamentos 2024"},
      {"Filmes Lançamentos 2024", MediaKind::Movie, "Filmes Lançamentos 2024"},
      {"Séries e Filmes", MediaKind::Series, "Séries e Filmes"},
      {"   ", MediaKind::Channel, "Geral"},
      {"", MediaKind::Channel, "Geral"},
      {"  Ação  ", MediaKind::Channel, "Ação"},
      {"\u3000Ação\u00A0", MediaKind::Channel, "Ação"},
      // Substrings count, without word boundaries.
      {"atv | Shows", MediaKind::Channel, "Shows"},
      {"vodu", MediaKind::Movie, "vodu"},
      {"seriedade", MediaKind::Series, "seriedade"},
      {"Delivery | Food", MediaKind::Channel, "Food"},
      {"Season Pass", MediaKind::Series, "Season Pass"},
      {"MOVIES | 2024", MediaKind::Movie, "2024"},
      {"VOD | Русские фильмы", MediaKind::Movie, "Русские фильмы"},
      {"Cinema |   ", MediaKind::Movie, "Geral"},
      // "temporada" and "season" only count on the whole title, channel words only on the left part.
      {"Novelas | Temporada 2024", MediaKind::Series, "Novelas | Temporada 2024"},
      {"Live | Futebol ⚽", MediaKind::Channel, "Futebol ⚽"},
      {"Esportes | Canal 1", MediaKind::Channel, "Esportes | Canal 1"},
      // Accents count, and a decomposed é is not é.
      {"Se\u0301ries | X", MediaKind::Channel, "Se\u0301ries | X"},
      {"ΣΕΙΡΈΣ", MediaKind::Channel, "ΣΕΙΡΈΣ"},
      // The fixed group texts of the loader.
      {"Geral", MediaKind::Channel, "Geral"},
      {"Vídeo Individual", MediaKind::Channel, "Vídeo Individual"},
      {"Vídeo HLS (VOD)", MediaKind::Movie, "Vídeo HLS (VOD)"},
      {"Stream Adaptativo", MediaKind::Channel, "Stream Adaptativo"},
      {"Resoluções HLS", MediaKind::Channel, "Resoluções HLS"},
  };
  for (const Case& c : cases) {
    // Names the title in failure messages, as the EXPECT checks carry on with the next row after a
    // mismatch.
    SCOPED_TRACE(c.group);
    const auto [kind, category] = classify_group(c.group);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(category, c.category);
  }
}

}  // namespace
