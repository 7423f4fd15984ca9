// Every file of the shared corpora (iptv-org lists, HLS fixtures), read in place: the catalogue's
// invariants after the load, after every tab, and under a few searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "catalogue/catalogue.h"

using namespace orbe;

namespace {

// Loads the regular files below the corpus folder, each into a fresh PlayerApp, and recomputes
// from the items what the catalogue's counts, categories and filtered list should be. The test
// moves the app through tabs, a category and searches, and calls expect_invariants after each
// step. The check reads the lists as they stand, so a changed search_text needs rebuild_filter
// before it.
void expect_invariants(const PlayerApp& app, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(app.catalogue.channel_count() + app.catalogue.movie_count() + app.catalogue.series_count(),
            app.catalogue.items().size());
  std::map<std::string, std::size_t> counts;
  for (const MediaItem& m : app.catalogue.items())
    if (m.kind == app.catalogue.kind()) ++counts[std::string(app.catalogue.category_of(m))];
  // Stops here on a mismatch, because the loop below indexes categories() once per counted entry
  // and could run past its end.
  ASSERT_EQ(app.catalogue.categories().size(), counts.size());
  std::size_t k = 0;
  for (const auto& [text, count] : counts) {  // std::map orders byte-wise, as the categories must be
    EXPECT_EQ(app.catalogue.categories()[k].text, text);
    EXPECT_EQ(app.catalogue.categories()[k].count, count);
    ++k;
  }
  // Sorted and without equal neighbours together mean strictly increasing: item order, with no
  // item listed twice.
  EXPECT_TRUE(std::is_sorted(app.catalogue.filtered().begin(), app.catalogue.filtered().end()));
  EXPECT_EQ(std::adjacent_find(app.catalogue.filtered().begin(), app.catalogue.filtered().end()),
            app.catalogue.filtered().end());
  for (std::uint32_t i : app.catalogue.filtered()) {
    ASSERT_LT(i, app.catalogue.items().size());
    EXPECT_EQ(app.catalogue.items()[i].kind, app.catalogue.kind());
    if (!app.catalogue.category().empty()) {
      EXPECT_EQ(app.catalogue.category_of(app.catalogue.items()[i]), app.catalogue.category());
    }
  }
  // With no search and no category nothing may be left out, so the size must equal the number of
  // items of this kind.
  if (app.search_text.empty() && app.catalogue.category().empty()) {
    std::size_t of_kind = 0;
    for (const MediaItem& m : app.catalogue.items()) of_kind += m.kind == app.catalogue.kind();
    EXPECT_EQ(app.catalogue.filtered().size(), of_kind);
  }
}

TEST(Corpus, EveryFileLoadsWithConsistentViews) {
  const std::filesystem::path root = ORBE_CORPUS;
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  std::size_t files = 0;
  std::size_t items = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    PlayerApp app;
    load_playlist_file(app, entry.path());
    const std::string where = entry.path().string();
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(app.status_text.rfind("Carregados ", 0), 0u) << where << ": " << app.status_text;
    EXPECT_FALSE(app.catalogue.items().empty()) << where;
    items += app.catalogue.items().size();
    for (const MediaItem& m : app.catalogue.items()) {
      EXPECT_FALSE(m.name().empty()) << where;
      EXPECT_FALSE(app.catalogue.category_of(m).empty()) << where;
      EXPECT_EQ(m.name().find('\n'), std::string_view::npos) << where;
    }
    expect_invariants(app, where);
    for (MediaKind kind : {MediaKind::Movie, MediaKind::Series, MediaKind::Channel}) {
      select_kind(app, kind);
      expect_invariants(app, where + " / tab");
      if (!app.catalogue.categories().empty()) {
        select_category(app, app.catalogue.categories().back().text);
        expect_invariants(app, where + " / category");
      }
      // These searches run with the category chosen above still in force, so both narrow the list.
      for (const char* query : {"news", "TV", " ", "ção", "hd"}) {
        app.search_text = query;
        rebuild_filter(app);
        expect_invariants(app, where + " / search " + query);
      }
      // No rebuild is needed here: select_kind refreshes the lists for the next tab.
      app.search_text.clear();
    }
  }
  // Lower bounds, so that a nearly empty corpus folder does not pass for want of files to check.
  EXPECT_GT(files, 50u);
  EXPECT_GT(items, 5000u);
}

}  // namespace
