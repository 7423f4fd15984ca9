// HLS media and master playlists: detection, quality labels and the addresses variants play from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/hls.h"
#include "catalogue/loader.h"
#include "platform/folders.h"
#include "support/test_support.h"

using namespace orbe;

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// Checks how text with HLS markers becomes items, and the helpers that name and address them.
// HlsTest::load writes a text into a temporary folder, loads it through load_playlist_file and
// returns name and address pairs; other tests call variant_address, resolve_reference and
// quality_label directly. A master playlist gives one item for itself and one per usable variant,
// while a media playlist gives a single item. Whether a source address is passed decides if
// relative variants become network addresses or paths beside the file.
const char* const kMaster =
    "#EXTM3U\n"
    "#EXT-X-VERSION:3\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1920x1080\n"
    "hd/index.m3u8\n"
    "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=1100000,BANDWIDTH=1400000,RESOLUTION=1280x720\n"
    "sd/index.m3u8\n"
    "#EXT-X-STREAM-INF:BANDWIDTH=800000\n"
    "low/index.m3u8\n";

// GoogleTest builds a new fixture for each test, so the folder and the app start fresh there, but
// several loads within one test share the same app.
struct HlsTest : ::testing::Test {
  TempDir dir;
  PlayerApp app;
  // The pairs are copies, so a result stays usable after the next load replaces the catalogue it
  // came from.
  std::vector<std::pair<std::string, std::string>> load(const std::string& text, const std::string& name,
                                                        const std::optional<std::string>& source = std::nullopt) {
    const std::filesystem::path file = dir.path() / platform::text_to_path(name);
    write_file(file, text);
    load_playlist_file(app, file, source);
    std::vector<std::pair<std::string, std::string>> out;
    for (const MediaItem& m : app.catalogue.items()) out.emplace_back(std::string(m.name()), std::string(m.url()));
    return out;
  }
  std::string path_text(const std::string& name) { return platform::path_to_text(dir / name); }
};

// Labels divide bits per second by 1000: 5000000 gives 5000 kbps. The second variant is labelled
// from AVERAGE-BANDWIDTH=1100000, written first, and not from BANDWIDTH=1400000. The third has no
// resolution, so its rate stands without brackets.
TEST_F(HlsTest, MasterWorkedExample) {
  // Without a source address, relative variants are files next to the playlist.
  EXPECT_EQ(load(kMaster, "master.m3u8"),
            (std::vector<std::pair<std::string, std::string>>{
                {"Qualidade Automática (Master HLS)", path_text("master.m3u8")},
                {"Qualidade 1920x1080 (5000 kbps)", platform::path_to_text(dir / "hd/index.m3u8")},
                {"Qualidade 1280x720 (1100 kbps)", platform::path_to_text(dir / "sd/index.m3u8")},
                {"Qualidade 800 kbps", platform::path_to_text(dir / "low/index.m3u8")}}));
  for (const MediaItem& m : app.catalogue.items()) EXPECT_EQ(m.kind, MediaKind::Channel);
  EXPECT_EQ(app.catalogue.group_of(app.catalogue.items()[0]), "Stream Adaptativo");
  EXPECT_EQ(app.catalogue.category_of(app.catalogue.items()[1]), "Resoluções HLS");
  EXPECT_EQ(app.catalogue.kind(), MediaKind::Channel);
  // Categories come in byte order with their counts: the three variants share one, and the item
  // for the master itself has its own.
  EXPECT_EQ(app.catalogue.categories(), (std::vector<CategoryCount>{{"Resoluções HLS", 3}, {"Stream Adaptativo", 1}}));

  // With one, every item plays from the network.
  EXPECT_EQ(load(kMaster, "web_123.m3u", "https://cdn.example/live/canal/master.m3u8?token=abc"),
            (std::vector<std::pair<std::string, std::string>>{
                {"Qualidade Automática (Master HLS)", "https://cdn.example/live/canal/master.m3u8?token=abc"},
                {"Qualidade 1920x1080 (5000 kbps)", "https://cdn.example/live/canal/hd/index.m3u8"},
                {"Qualidade 1280x720 (1100 kbps)", "https://cdn.example/live/canal/sd/index.m3u8"},
                {"Qualidade 800 kbps", "https://cdn.example/live/canal/low/index.m3u8"}}));
  // "(web_123.m3u)" is 13 bytes long. The status names the local file even when the items play
  // from the source address.
  EXPECT_EQ(app.status_text.substr(app.status_text.size() - 13), "(web_123.m3u)");
}

TEST_F(HlsTest, VariantAddresses) {
  // The port, query and fragment are there to see what survives: "/live/x.m3u8" keeps host and
  // port, "//cdn.example/x.m3u8?s=1" keeps only the scheme, and no row inherits "?t=1" or "#f".
  const std::string base = "http://h.example:8080/a/b/master.m3u8?t=1#f";
  struct Case {
    const char* line;
    const char* with_source;
  };
  const Case cases[] = {
      {"hd/index.m3u8?k=2", "http://h.example:8080/a/b/hd/index.m3u8?k=2"},
      {"/live/x.m3u8", "http://h.example:8080/live/x.m3u8"},
      {"//cdn.example/x.m3u8?s=1", "http://cdn.example/x.m3u8?s=1"},
      {"../up.m3u8", "http://h.example:8080/a/up.m3u8"},
      {"./same.m3u8", "http://h.example:8080/a/b/same.m3u8"},
      {"https://other.example/y.m3u8", "https://other.example/y.m3u8"},
      {"rtmp://r.example/live", "rtmp://r.example/live"},
      {"http:relative/./kept", "http:relative/./kept"},  // a scheme: kept exactly as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(variant_address(c.line, dir / "m.m3u8", base), c.with_source);
  }
  // Without a source address: a scheme stays, an absolute path stays, a relative one joins the folder.
  EXPECT_EQ(variant_address("https://x/y.m3u8", dir / "m.m3u8", std::nullopt), "https://x/y.m3u8");
  // Built from the temporary folder because the form of an absolute path differs between
  // platforms.
  const std::string absolute = platform::path_to_text(dir / "elsewhere" / "v.m3u8");
  EXPECT_EQ(variant_address(absolute, dir / "m.m3u8", std::nullopt), absolute);
  // Without a source the line is a file path, so "?x" stays part of the name and is not split off
  // as a query.
  EXPECT_EQ(variant_address("sub/v.m3u8?x", dir / "m.m3u8", std::nullopt),
            platform::path_to_text(dir / "sub/v.m3u8?x"));
  // An empty source string counts as no source.
  EXPECT_EQ(variant_address("v.m3u8", dir / "m.m3u8", std::string()), platform::path_to_text(dir / "v.m3u8"));
}

// The base's last segment "d;p" gives way to a relative path, so "g" lands in /b/c/. An empty
// reference or a lone fragment keeps the base's path and query, and "?y" replaces just the query.
// Surplus ".." steps stop at the root, and dot segments after "?" or "#" are left alone.
TEST(ResolveReference, Rfc3986Examples) {
  // RFC 3986 section 5.4, base http://a/b/c/d;p?q
  const std::pair<const char*, const char*> cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"g:h", "g:h"},
  };
  for (const auto& [ref, expected] : cases) EXPECT_EQ(resolve_reference("http://a/b/c/d;p?q", ref), expected) << ref;
  // A base with a host but no path needs a slash put in, or the name would run into the host.
  EXPECT_EQ(resolve_reference("http://h.example", "x.m3u8"), "http://h.example/x.m3u8");
}

// The division drops the remainder, so 999 gives 0 and 1999 gives 1. One leading plus is accepted;
// a minus, a second plus, a leading space or letters give 0. 18446744073709551615 is the largest
// 64-bit unsigned value, and one more overflows to 0 instead of wrapping. An empty RESOLUTION
// counts as absent, and quotes in a resolution are kept as written.
TEST(QualityLabel, Attributes) {
  const std::pair<const char*, const char*> cases[] = {
      {"#EXT-X-STREAM-INF:BANDWIDTH=999", "Qualidade 0 kbps"},
      {"#EXT-X-STREAM-INF:BANDWIDTH=1999", "Qualidade 1 kbps"},
      {"#EXT-X-STREAM-INF:BANDWIDTH=+2000", "Qualidade 2 kbps"},
      {"#EXT-X-STREAM-INF:BANDWIDTH=-5", "Qualidade 0 kbps"},
      {"#EXT-X-STREAM-INF:BANDWIDTH=abc", "Qualidade 0 kbps"},
      {"#EXT-X-STREAM-INF:BANDWIDTH=++2000", "Qualidade 0 kbps"},
      {"#EXT-X-STREAM-INF:BANDWIDTH= 2000", "Qualidade 0 kbps"},
      {"#EXT-X-STREAM-INF:BANDWIDTH=18446744073709551615", "Qualidade 18446744073709551 kbps"},
      {"#EXT-X-STREAM-INF:BANDWIDTH=18446744073709551616", "Qualidade 0 kbps"},
      {"#EXT-X-STREAM-INF:RESOLUTION=640x360,BANDWIDTH=abc", "Qualidade 640x360 (0 kbps)"},
      {"#EXT-X-STREAM-INF:BANDWIDTH=", "Qualidade 0 kbps"},
      {"#EXT-X-STREAM-INF:RESOLUTION=,BANDWIDTH=", "Qualidade 0 kbps"},
      {"#EXT-X-STREAM-INF:RESOLUTION=", "Qualidade "},
      {"#EXT-X-STREAM-INF:BANDWIDTH=3000000,RESOLUTION=\"1280x720\" extra", "Qualidade \"1280x720\" extra (3000 kbps)"},
      {"#EXT-X-STREAM-INF:PROGRAM-ID=1", "Qualidade "},
      {"#EXT-X-STREAM-INF:RESOLUTION=1x1", "Qualidade 1x1"},
  };
  for (const auto& [line, label] : cases) EXPECT_EQ(quality_label(line), label) << line;
}

TEST_F(HlsTest, DetectionAndMasterRules) {
  // Media playlists: one item, movie tab.
  auto items = load("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg1.ts\n#EXT-X-ENDLIST\n", "live.m3u8");
  EXPECT_EQ(items,
            (std::vector<std::pair<std::string, std::string>>{{"Reproduzir live.m3u8", path_text("live.m3u8")}}));
  EXPECT_EQ(app.catalogue.items()[0].kind, MediaKind::Movie);
  EXPECT_EQ(app.catalogue.category_of(app.catalogue.items()[0]), "Vídeo HLS (VOD)");
  // The list has no channels, so the tab moves to the movies.
  EXPECT_EQ(app.catalogue.kind(), MediaKind::Movie);
  // With both kinds of marker in the text, the media marker wins: one item and no variants.
  items = load("#EXTM3U\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n", "both.m3u8",
               "http://h/both.m3u8");
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"Reproduzir both.m3u8", "http://h/both.m3u8"}}));

  // A channel list that mentions the master marker anywhere is a master playlist.
  items = load("#EXTM3U\n#EXTINF:-1,A\nhttp://a\n# veja #EXT-X-STREAM-INF\n#EXTINF:-1,B\nhttp://b\n", "l.m3u");
  // The single item is the master itself. The marker sits inside a comment line, which describes
  // no variant, and the ordinary entries A and B are not listed.
  EXPECT_EQ(items.size(), 1u);
  // The second stream line replaces the first, so v1 is labelled 1x1, and the blank line and the
  // #EXT-X-MEDIA tag do not use it up. v2 and iframe have no stream line waiting. The one before
  // v3 has a space where the colon belongs and does not count, and the last one has no address
  // after it.
  items = load(
      "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\n#EXT-X-STREAM-INF:RESOLUTION=1x1\n\n#EXT-X-MEDIA:URI=\"a\"\nv1\nv2\n"
      "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=5\niframe\n#EXT-X-STREAM-INF "
      "BANDWIDTH=7\nv3\n#EXT-X-STREAM-INF:BANDWIDTH=9000\n",
      "m.m3u8", "http://h/m.m3u8");
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{
                       {"Qualidade Automática (Master HLS)", "http://h/m.m3u8"}, {"Qualidade 1x1", "http://h/v1"}}));

  // A marker far into a long list, after many pieces of ordinary entries.
  std::string text = "#EXTM3U\n";
  while (text.size() < 2'000'000) text += "#EXTINF:-1 group-title=\"Filmes\",Nome\nhttp://h/x.ts\n";
  // The marker comes after two million bytes of ordinary entries and still decides for the whole
  // text: those entries are dropped, and just the master and its variant remain.
  items = load(text + "#EXT-X-STREAM-INF:BANDWIDTH=3000\nhttp://v/x.m3u8\n", "longo.m3u");
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{
                       {"Qualidade Automática (Master HLS)", path_text("longo.m3u")},
                       {"Qualidade 3 kbps", "http://v/x.m3u8"}}));
  // The same holds for a media marker at the end, which turns the long list into one item.
  items = load(text + "#EXT-X-TARGETDURATION:4\n", "longo.m3u");
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, "Reproduzir longo.m3u");
}

}  // namespace
