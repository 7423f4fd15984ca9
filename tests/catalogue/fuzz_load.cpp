// libFuzzer target for the loader's text path: any bytes as a playlist, then every tab, a
// category and a search taken from the input. Aborts when the catalogue's invariants break, when
// the text parsed in pieces gives another catalogue, or when the index disagrees with a plain
// scan of the same items.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORBE_FUZZ=ON
//   cmake --build build-fuzz --target catalogue_fuzz
//   build-fuzz/tests/catalogue/catalogue_fuzz -max_total_time=60 -max_len=4096
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/loader.h"

using namespace orbe;

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void check(const PlayerApp& app) {
  require(app.catalogue.channel_count() + app.catalogue.movie_count() + app.catalogue.series_count() ==
          app.catalogue.items().size());
  for (std::size_t k = 0; k < app.catalogue.filtered().size(); ++k) {
    const std::uint32_t i = app.catalogue.filtered()[k];
    require(i < app.catalogue.items().size());
    require(app.catalogue.items()[i].kind == app.catalogue.kind());
    require(k == 0 || app.catalogue.filtered()[k - 1] < i);
  }
  for (std::size_t k = 1; k < app.catalogue.categories().size(); ++k)
    require(app.catalogue.categories()[k - 1].text < app.catalogue.categories()[k].text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PlayerApp app;
  app.now = [] { return Clock::time_point{}; };
  const std::optional<std::string> source =
      size % 3 == 0 ? std::nullopt : std::optional<std::string>(size % 3 == 1 ? "http://h.example/a/b.m3u8?t=1" : "");
  load_playlist_text(app, "fuzz.m3u", text, source);
  check(app);

  // Parsed in pieces (as a large file is), the same catalogue.
  PlayerApp pieces;
  pieces.now = app.now;
  load_playlist_text_in_pieces(pieces, "fuzz.m3u", text, {size / 3, size / 2, size - size / 5}, source);
  require(pieces.status_text == app.status_text);
  require(pieces.catalogue.items().size() == app.catalogue.items().size());
  for (std::size_t i = 0; i < app.catalogue.items().size(); ++i) {
    const MediaItem& a = app.catalogue.items()[i];
    const MediaItem& b = pieces.catalogue.items()[i];
    require(a.name() == b.name() && app.catalogue.group_of(a) == pieces.catalogue.group_of(b) &&
            app.catalogue.category_of(a) == pieces.catalogue.category_of(b) && a.url() == b.url() && a.kind == b.kind);
  }
  require(pieces.catalogue.categories() == app.catalogue.categories());
  require(pieces.catalogue.filtered() == app.catalogue.filtered());

  if (app.catalogue.items().empty()) return 0;  // not UTF-8

  // The index against a plain scan of the same items.
  const std::string query(text.substr(size / 2, 3));
  for (MediaKind kind : {MediaKind::Channel, MediaKind::Movie, MediaKind::Series}) {
    select_kind(app, kind);
    check(app);
    require(app.catalogue.categories() == scan_categories(app.catalogue));
    for (int round = 0; round < 2; ++round) {
      const std::string category =
          round == 0 || app.catalogue.categories().empty() ? std::string() : app.catalogue.categories()[0].text;
      select_category(app, category);
      app.search_text = query;
      rebuild_filter(app);
      check(app);
      require(app.catalogue.filtered() == scan_filter(app.catalogue, query));
    }
  }
  return 0;
}
