// Loading a playlist file into the catalogue: one pass over the text, read in pieces, that checks
// the UTF-8, watches for the HLS markers and parses the lines as it goes.
#include "catalogue/loader.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "catalogue/bulk_memory.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_access.h"
#include "catalogue/classify.h"
#include "catalogue/hls.h"
#include "catalogue/piece_scan.h"
#include "platform/file_reader.h"
#include "platform/folders.h"
#include "text/unicode_text.h"

namespace orbe {

namespace {

constexpr std::string_view kGeneral = "Geral";
constexpr std::string_view kNoName = "Canal sem nome";
constexpr std::string_view kSingleFileGroup = "Vídeo Individual";
constexpr std::string_view kMediaGroup = "Vídeo HLS (VOD)";
constexpr std::string_view kAutoGroup = "Stream Adaptativo";
constexpr std::string_view kVariantGroup = "Resoluções HLS";
constexpr std::string_view kAutoName = "Qualidade Automática (Master HLS)";
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uint32_t kNone = UINT32_MAX;
constexpr std::size_t kReadPiece = std::size_t{1} << 18;  // fits a core's cache with its marks

// ---- the catalogue under construction ---------------------------------------------------

struct Group {
  std::string_view text;      // in the text arena
  std::string_view category;  // part of `text`, or static
  MediaKind kind = MediaKind::Channel;
  std::uint32_t category_id = 0;
  std::uint32_t count = 0;  // items made with this group
};

struct Build {
  std::vector<MediaItem> items;
  CatalogueStore store;
  std::vector<Group> groups;
  std::unordered_map<std::string_view, std::uint32_t> group_ids;
  std::uint32_t last_group = kNone;
  bool index_too_large = false;
};

template <class T>
void reserve_bulk(std::vector<T>& v, std::size_t count) {
  v.reserve(count);
  advise_bulk(v.data(), v.capacity() * sizeof(T));
}

void start_build(Build& b, std::uint64_t text_size) {
  b = Build{};
  // Xtream and iptv-org lists spend 150 to 300 bytes per entry; longer lists grow as usual.
  const std::size_t estimate = static_cast<std::size_t>(std::min<std::uint64_t>(text_size / 100 + 16, 4'000'000));
  reserve_bulk(b.items, estimate);
  reserve_bulk(b.store.item_category, estimate);
  for (KindIndex& k : b.store.kinds) reserve_bulk(k.items, estimate / 2);
  b.store.text.block_size = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(text_size / 4, std::uint64_t{16} << 10, std::uint64_t{32} << 20));
}

char* text_alloc(Build& b, std::size_t size) {
  TextArena& a = b.store.text;
  if (size > a.room) {
    const std::size_t block = std::max(a.block_size, size);
    a.blocks.push_back(allocate_bulk(block));
    a.cursor = a.blocks.back().get();
    a.room = block;
  }
  char* p = a.cursor;
  a.cursor += size;
  a.room -= size;
  return p;
}

std::string_view text_copy(Build& b, std::string_view text) {
  if (text.empty()) return {};
  char* p = text_alloc(b, text.size());
  std::memcpy(p, text.data(), text.size());
  return {p, text.size()};
}

std::uint32_t category_of(CatalogueStore& s, std::string_view category) {
  const auto [it, added] = s.category_id.try_emplace(category, static_cast<std::uint32_t>(s.category_text.size()));
  if (added) s.category_text.push_back(category);
  return it->second;
}

// The interned group for a group title; consecutive entries usually share one, so the last one
// is tried first.
std::uint32_t group_of(Build& b, std::string_view title) {
  if (b.last_group != kNone && b.groups[b.last_group].text == title) return b.last_group;
  if (const auto it = b.group_ids.find(title); it != b.group_ids.end()) return b.last_group = it->second;
  Group g;
  g.text = text_copy(b, title);
  const GroupClass c = classify_group_view(g.text);
  g.kind = c.kind;
  g.category = c.category;
  g.category_id = category_of(b.store, c.category);
  const auto id = static_cast<std::uint32_t>(b.groups.size());
  b.groups.push_back(g);
  b.group_ids.emplace(g.text, id);
  return b.last_group = id;
}

void add_item(Build& b, std::string_view name, std::string_view url, std::uint32_t group_id) {
  Group& g = b.groups[group_id];
  char* text = text_alloc(b, name.size() + url.size());
  std::memcpy(text, name.data(), name.size());
  std::memcpy(text + name.size(), url.data(), url.size());
  const std::size_t index = b.items.size();
  if (index >= UINT32_MAX) b.index_too_large = true;
  b.items.push_back(MediaItem{std::string_view(text, name.size()), g.text, g.category,
                              std::string_view(text + name.size(), url.size()), g.kind});
  b.store.item_category.push_back(g.category_id);
  ++g.count;
  const auto slot = static_cast<std::size_t>(g.kind);
  b.store.kinds[slot].items.push_back(static_cast<std::uint32_t>(index));
}

// Per-kind category counts, lower-cased category texts and their byte order.
void finish_index(Build& b) {
  CatalogueStore& s = b.store;
  const std::size_t categories = s.category_text.size();
  s.category_lower.reserve(categories);
  for (std::string_view c : s.category_text) s.category_lower.push_back(unicode::to_lower(c));
  for (KindIndex& k : s.kinds) k.category_counts.assign(categories, 0);
  for (const Group& g : b.groups) s.kinds[static_cast<std::size_t>(g.kind)].category_counts[g.category_id] += g.count;
  s.category_order.resize(categories);
  std::iota(s.category_order.begin(), s.category_order.end(), 0u);
  std::sort(s.category_order.begin(), s.category_order.end(),
            [&](std::uint32_t x, std::uint32_t y) { return s.category_text[x] < s.category_text[y]; });
  s.indexed = !b.index_too_large;
}

// ---- the pass over the text ---------------------------------------------------------------

enum class TextKind { M3uList, MasterPlaylist, MediaPlaylist };

struct Parse {
  const std::filesystem::path& path;
  const std::optional<std::string>& source_url;
  Build build{};
  TextKind kind = TextKind::M3uList;
  bool started = false;
  bool invalid = false;
  std::uint32_t group = kNone;  // the current group; kNone stands for "Geral" until it is needed
  bool pending = false;
  std::string_view pending_name{};  // in the current piece, in pending_store, or static
  std::string pending_store{};
  std::string pending_label{};  // of the last "#EXT-X-STREAM-INF:" line; empty for none
  PieceMarks marks{};
};

// Lines are trimmed before any test; most have nothing to trim.
std::string_view trim_line(std::string_view line) {
  if (line.empty()) return line;
  const auto first = static_cast<unsigned char>(line.front());
  const auto last = static_cast<unsigned char>(line.back());
  if (first > ' ' && first < 0x80 && last > ' ' && last < 0x80) return line;
  return unicode::trim(line);
}

// Calls fn(trimmed line) for the lines of piece[from, until); `from` is the start of a line.
template <class LineFn>
void for_each_line(std::string_view piece, const PieceMarks& marks, std::size_t from, std::size_t until, LineFn&& fn) {
  while (from < until) {
    const std::size_t end = next_mark(marks.line_feeds, from, until);
    fn(trim_line(piece.substr(from, end - from)));
    from = end + 1;
  }
}

std::string source_or_path(const Parse& p) {
  if (p.source_url && !p.source_url->empty()) return *p.source_url;
  return platform::path_to_text(p.path);
}

// The first quote at or after `from` and before `end` that follows the twelve characters
// group-title= , that is where the first "group-title=\"" ends; `end` when there is none.
std::size_t group_title_quote(std::string_view piece, const PieceMarks& marks, std::size_t from, std::size_t end) {
  if (from >= end) return end;
  const char* text = piece.data();
  std::size_t w = from >> 6;
  std::uint64_t bits = marks.quotes[w] & (~std::uint64_t{0} << (from & 63));
  for (;;) {
    while (bits != 0) {
      const std::size_t quote = (w << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
      if (quote >= end) return end;
      bits &= bits - 1;
      if (std::memcmp(text + quote - 12, "group-ti", 8) == 0 && std::memcmp(text + quote - 4, "tle=", 4) == 0)
        return quote;
    }
    if (++w > (end - 1) >> 6) return end;
    bits = marks.quotes[w];
  }
}

// An "#EXTINF:" line: its group title (the text between the first "group-title=\"" and the next
// double quote) and its name (after the last comma).
void extinf_line(Parse& p, std::string_view piece, const PieceMarks& marks, std::string_view line) {
  const std::size_t begin = static_cast<std::size_t>(line.data() - piece.data());
  const std::size_t end = begin + line.size();
  if (const std::size_t quote = group_title_quote(piece, marks, begin + 12, end); quote == end) {
    p.group = group_of(p.build, kGeneral);
  } else if (const std::size_t close = next_mark(marks.quotes, quote + 1, end); close != end) {
    p.group = group_of(p.build, piece.substr(quote + 1, close - quote - 1));
  }
  // An unclosed group title keeps the group in effect.
  std::string_view name;
  if (const std::size_t comma = unicode::rfind_byte(line, ','); comma != std::string_view::npos)
    name = trim_line(line.substr(comma + 1));
  p.pending_name = name.empty() ? kNoName : name;
  p.pending = true;
}

void m3u_line(Parse& p, std::string_view piece, const PieceMarks& marks, std::string_view line) {
  if (line.empty()) return;
  if (line.front() == '#') {
    if (line.size() >= 8 && std::memcmp(line.data(), "#EXTINF:", 8) == 0) extinf_line(p, piece, marks, line);
    return;
  }
  if (!p.pending) return;
  if (p.group == kNone) p.group = group_of(p.build, kGeneral);
  add_item(p.build, p.pending_name, line, p.group);
  p.pending = false;
}

void master_line(Parse& p, std::string_view line) {
  constexpr std::string_view kStreamInf = "#EXT-X-STREAM-INF:";
  if (line.empty()) return;
  if (line.substr(0, kStreamInf.size()) == kStreamInf) {
    p.pending_label = quality_label(line);
    return;
  }
  if (line.front() == '#' || p.pending_label.empty()) return;
  add_item(p.build, p.pending_label, variant_address(line, p.path, p.source_url), group_of(p.build, kVariantGroup));
  p.pending_label.clear();
}

// A master playlist: whatever the list parse made so far is dropped. No variant can come from
// the lines before the first one that mentions "#EXT-X-STREAM-INF", so the walk goes on from there.
void begin_master(Parse& p) {
  p.kind = TextKind::MasterPlaylist;
  start_build(p.build, 0);
  add_item(p.build, kAutoName, source_or_path(p), group_of(p.build, kAutoGroup));
}

// One piece of the text: whole lines, the last one without its line feed only at the end of
// the text.
void feed(Parse& p, std::string_view piece) {
  if (!p.started) {
    p.started = true;
    if (piece.substr(0, kByteOrderMark.size()) == kByteOrderMark) piece.remove_prefix(kByteOrderMark.size());
  }
  if (p.invalid) return;
  const PieceScan scan = scan_piece(piece, p.marks);
  if (!scan.valid_utf8) {
    p.invalid = true;
    return;
  }
  if (p.kind == TextKind::MediaPlaylist) return;
  if (scan.media_marker) {
    p.kind = TextKind::MediaPlaylist;
    p.build = Build{};
    return;
  }
  const std::size_t master_at = scan.first_stream_inf;

  std::size_t from = 0;
  if (p.kind == TextKind::M3uList) {
    std::size_t until = piece.size();
    if (master_at != std::string_view::npos) {
      const std::size_t nl = piece.rfind('\n', master_at);
      until = nl == std::string_view::npos ? 0 : nl + 1;
    }
    for_each_line(piece, p.marks, 0, until, [&](std::string_view line) { m3u_line(p, piece, p.marks, line); });
    if (master_at == std::string_view::npos) {
      // The buffer is reused for the next piece: a name still waiting for its address moves out.
      const char* name = p.pending_name.data();
      if (p.pending && name >= piece.data() && name < piece.data() + piece.size()) {
        p.pending_store.assign(p.pending_name);
        p.pending_name = p.pending_store;
      }
      return;
    }
    begin_master(p);
    from = until;
  }
  for_each_line(piece, p.marks, from, piece.size(), [&](std::string_view line) { master_line(p, line); });
}

// The fixed items once the whole text has been seen.
void finish(Parse& p) {
  const std::optional<std::string> file_name = platform::file_name_text(p.path);
  if (p.kind == TextKind::MediaPlaylist) {
    start_build(p.build, 0);
    add_item(p.build, file_name ? "Reproduzir " + *file_name : std::string("Vídeo HLS"), source_or_path(p),
             group_of(p.build, kMediaGroup));
  } else if (p.kind == TextKind::M3uList && p.build.items.empty()) {
    add_item(p.build, file_name ? "Reproduzir " + *file_name : std::string("Vídeo"), platform::path_to_text(p.path),
             group_of(p.build, kSingleFileGroup));
  }
  finish_index(p.build);
}

// ---- publishing -----------------------------------------------------------------------------

// What a load writes besides the catalogue and reads besides the file: the search text the new
// list is filtered with, the clock and the status line.
struct Target {
  Catalogue& catalogue;
  std::string_view search_text;
  const ClockSource& now;
  std::string& status;
};

void fail(Target& t, std::string_view description) {
  clear_catalogue(t.catalogue);
  t.status = "Erro ao ler arquivo: " + std::string(description);
}

void publish(Target& t, Build& build, const std::filesystem::path& path, Clock::time_point started,
             Clock::duration reading) {
  Catalogue& c = t.catalogue;
  CatalogueAccess::items(c) = std::move(build.items);
  CatalogueStore& store = CatalogueAccess::store(c);
  store = std::move(build.store);
  // Every item is listed under its kind in the index.
  CatalogueAccess::channel_count(c) = store.kinds[0].items.size();
  CatalogueAccess::movie_count(c) = store.kinds[1].items.size();
  CatalogueAccess::series_count(c) = store.kinds[2].items.size();
  if (c.channel_count() == 0 && c.movie_count() != 0) {
    CatalogueAccess::kind(c) = MediaKind::Movie;
  } else if (c.channel_count() == 0 && c.series_count() != 0) {
    CatalogueAccess::kind(c) = MediaKind::Series;
  }
  CatalogueAccess::category(c).clear();
  rebuild_categories(c);
  rebuild_filter(c, t.search_text);
  const Clock::duration elapsed = t.now() - started - reading;
  const auto ms = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  t.status = "Carregados " + std::to_string(c.items().size()) + " itens em " + std::to_string(ms) + " ms (" +
             platform::file_name_text(path).value_or("lista") + ")";
}

// The position just after the last line feed in [from, size), or npos.
std::size_t after_last_line_feed(const char* data, std::size_t from, std::size_t size) {
  for (std::size_t i = size; i > from; --i)
    if (data[i - 1] == '\n') return i;
  return std::string_view::npos;
}

void load_file(Target& t, const std::filesystem::path& path, const std::optional<std::string>& source_url) {
  // Success and failure both drop the previous catalogue; dropping it first halves the peak.
  clear_catalogue(t.catalogue);
  platform::PieceReader file;
  if (auto error = platform::open_for_pieces(path, file)) return fail(t, *error);

  Parse p{path, source_url};
  start_build(p.build, file.size);
  std::size_t capacity = kReadPiece;
  std::unique_ptr<char[]> buffer(new char[capacity]);
  std::size_t carried = 0;  // bytes of an unfinished line at the front of the buffer
  const Clock::time_point started = t.now();
  Clock::duration reading{};
  for (;;) {
    if (carried == capacity) {  // a line longer than the buffer
      std::unique_ptr<char[]> bigger(new char[capacity * 2]);
      std::memcpy(bigger.get(), buffer.get(), carried);
      buffer = std::move(bigger);
      capacity *= 2;
    }
    std::size_t got = 0;
    const Clock::time_point before = t.now();
    auto error = platform::read_piece(file, buffer.get() + carried, capacity - carried, got);
    reading += t.now() - before;
    if (error) {
      platform::close_pieces(file);
      return fail(t, *error);
    }
    if (got == 0) {
      feed(p, std::string_view(buffer.get(), carried));
      break;
    }
    const std::size_t filled = carried + got;
    const std::size_t cut = after_last_line_feed(buffer.get(), carried, filled);
    if (cut == std::string_view::npos) {
      carried = filled;
      continue;
    }
    feed(p, std::string_view(buffer.get(), cut));
    if (p.invalid) break;
    carried = filled - cut;
    std::memmove(buffer.get(), buffer.get() + cut, carried);
  }
  platform::close_pieces(file);
  buffer.reset();
  if (p.invalid) return fail(t, kNotUtf8);
  finish(p);
  publish(t, p.build, p.path, started, reading);
}

void load_text(Target& t, const std::filesystem::path& path, std::string_view text,
               const std::optional<std::string>& source_url) {
  clear_catalogue(t.catalogue);
  const Clock::time_point started = t.now();
  Parse p{path, source_url};
  start_build(p.build, text.size());
  feed(p, text);
  if (p.invalid) return fail(t, kNotUtf8);
  finish(p);
  publish(t, p.build, p.path, started, Clock::duration{});
}

void load_records(Target& t, const std::vector<PlaylistRecord>& records, const std::filesystem::path& path) {
  clear_catalogue(t.catalogue);
  const Clock::time_point started = t.now();
  std::uint64_t text_size = 0;
  for (const PlaylistRecord& r : records) text_size += r.name.size() + r.group.size() + r.url.size() + 32;
  Build b;
  start_build(b, text_size);
  for (const PlaylistRecord& r : records) add_item(b, r.name, r.url, group_of(b, r.group));
  finish_index(b);
  publish(t, b, path, started, Clock::duration{});
}

}  // namespace

std::string load_catalogue_file(Catalogue& catalogue, const std::filesystem::path& path,
                                const std::optional<std::string>& source_url, std::string_view search_text,
                                const ClockSource& now) {
  std::string status;
  Target t{catalogue, search_text, now, status};
  load_file(t, path, source_url);
  return status;
}

void load_playlist_file(PlayerApp& app, const std::filesystem::path& path,
                        const std::optional<std::string>& source_url) {
  app.status_text = load_catalogue_file(app.catalogue, path, source_url, app.search_text, app.now);
}

void load_playlist_text(PlayerApp& app, const std::filesystem::path& path, std::string_view text,
                        const std::optional<std::string>& source_url) {
  Target t{app.catalogue, app.search_text, app.now, app.status_text};
  load_text(t, path, text, source_url);
}

void load_playlist_records(PlayerApp& app, const std::vector<PlaylistRecord>& records,
                           const std::filesystem::path& path) {
  Target t{app.catalogue, app.search_text, app.now, app.status_text};
  load_records(t, records, path);
}

}  // namespace orbe
