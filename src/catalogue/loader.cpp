// Loading a playlist file into the catalogue: one pass over the text, read in pieces, that checks
// the UTF-8, watches for the HLS markers and parses the lines as it goes.
#include "catalogue/loader.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_access.h"
#include "catalogue/classify.h"
#include "catalogue/hls.h"
#include "catalogue/piece_scan.h"
#include "catalogue/playlist_limits.h"
#include "catalogue/visual_names.h"
#include "platform/background.h"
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
  MediaItems items;
  CatalogueStore store;
  std::vector<Group> groups;
  std::unordered_map<std::string_view, std::uint32_t> group_ids;
  std::uint32_t last_group = kNone;
  bool index_too_large = false;
};

void start_build(Build& b, std::uint64_t text_size) {
  b = Build{};
  // Xtream and iptv-org lists spend 150 to 300 bytes per entry; longer lists grow as usual.
  const std::size_t estimate = static_cast<std::size_t>(std::min<std::uint64_t>(text_size / 100 + 16, 4'000'000));
  b.items.reserve(estimate);
  b.store.item_category.reserve(estimate);
  for (KindIndex& k : b.store.kinds) k.items.reserve(estimate / 2);
  b.store.text.block_size = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(text_size / 4, std::uint64_t{16} << 10, std::uint64_t{32} << 20));
}

char* text_alloc(Build& b, std::size_t size) {
  TextArena& a = b.store.text;
  if (size > a.room) {
    const std::size_t block = std::max(a.block_size, size);
    a.blocks.push_back({std::unique_ptr<char[]>(new char[block]), block});
    a.cursor = a.blocks.back().bytes.get();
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

// A block of `size` bytes owned by b's text storage, apart from its current block. Nothing in it
// is touched: pages never written take no memory.
char* text_block(Build& b, std::size_t size) {
  size = std::max<std::size_t>(size, 1);
  b.store.text.blocks.push_back({std::unique_ptr<char[]>(new char[size]), size});
  return b.store.text.blocks.back().bytes.get();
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
  // A name or address beyond 4 GB cannot come from a playlist of at most 2 GB.
  b.items.push_back(MediaItem{text, static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(url.size()),
                              group_id, g.kind});
  if (index < UINT32_MAX) add_item_visual(b.store.visual, static_cast<std::uint32_t>(index), {text, name.size()});
  b.store.item_category.push_back(g.category_id);
  ++g.count;
  const auto slot = static_cast<std::size_t>(g.kind);
  b.store.kinds[slot].items.push_back(static_cast<std::uint32_t>(index));
}

// Per-kind category counts, lower-cased category texts and their byte order.
void finish_index(Build& b) {
  CatalogueStore& s = b.store;
  s.groups.clear();
  s.groups.reserve(b.groups.size());
  for (const Group& g : b.groups) s.groups.push_back({g.text, g.category_id});
  const std::size_t categories = s.category_text.size();
  s.category_lower.reserve(categories);
  for (std::string_view c : s.category_text) {
    s.category_lower.push_back(unicode::to_lower(c));
    add_visual(s.visual, c, true);
  }
  s.visual.items.shrink_to_fit();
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

// The position just after the last line feed in [from, size), or npos.
std::size_t after_last_line_feed(const char* data, std::size_t from, std::size_t size) {
  for (std::size_t i = size; i > from; --i)
    if (data[i - 1] == '\n') return i;
  return std::string_view::npos;
}

// ---- the text in pieces, on several threads --------------------------------------------------
//
// A large list is cut into pieces that are parsed at the same time, each into a build of its own,
// and joined in order. A piece starts only at a line where the state carried from the lines
// before it cannot matter: an "#EXTINF:" line whose group is known from the line alone (a closed
// group title, or none), since that line sets the group in effect and replaces a name still
// waiting for its address. HLS markers switch the whole text to other rules: a text with any of
// them is parsed again in one piece.

// Whether a piece may start at `at`, the start of a line whose line feed is within `text`.
bool may_start_piece(std::string_view text, std::size_t at) {
  constexpr std::string_view kExtinf = "#EXTINF:";
  constexpr std::string_view kGroupTitle = "group-title=\"";
  if (text.substr(at, kExtinf.size()) != kExtinf) return false;
  const std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return false;  // the line may go on past the text
  const std::string_view line = text.substr(at, end - at);
  const std::size_t title = line.find(kGroupTitle);
  return title == std::string_view::npos || line.find('"', title + kGroupTitle.size()) != std::string_view::npos;
}

// The first position after `from` (and after 0) where a piece may start, or npos.
std::size_t next_piece_start(std::string_view text, std::size_t from) {
  for (std::size_t at = from == 0 ? 0 : from - 1;;) {
    const std::size_t nl = text.find("\n#EXTINF:", at);
    if (nl == std::string_view::npos) return nl;
    if (may_start_piece(text, nl + 1)) return nl + 1;
    at = nl + 1;
  }
}

// The last position after 0 where a piece may start, or npos.
std::size_t last_piece_start(std::string_view text) {
  for (std::size_t at = text.size(); at > 0;) {
    const std::size_t nl = text.rfind("\n#EXTINF:", at - 1);
    if (nl == std::string_view::npos) return nl;
    if (may_start_piece(text, nl + 1)) return nl + 1;
    at = nl;
  }
  return std::string_view::npos;
}

// The working memory of one piece, kept from batch to batch: the parse with its item lists. Its
// texts are written straight to their final place (see parse_pieces).
struct PieceWork {
  std::unique_ptr<Parse> parse;
};

// Empties a build for the next piece, keeping its lists' memory; its texts go to `texts`.
void reuse_build(Build& b, char* texts, std::size_t size) {
  b.items.clear();
  b.store.item_category.clear();
  b.store.visual.items.clear();
  for (KindIndex& k : b.store.kinds) k.items.clear();
  b.store.category_text.clear();
  b.store.category_id.clear();
  b.groups.clear();
  b.group_ids.clear();
  b.last_group = kNone;
  b.index_too_large = false;
  b.store.text.blocks.clear();
  b.store.text.cursor = texts;
  b.store.text.room = size;
  b.store.text.block_size = size;
}

// Parses one piece on its own, in the reader's portions; `first` when it starts the text. Its
// texts go to `texts`, room for as many bytes as the piece has (they are parts of its lines); the
// rare piece whose texts need more (short fixed texts, such as the name of the general group)
// continues in blocks of its own.
void parse_piece(PieceWork& w, std::string_view text, bool first, char* texts) {
  Parse& p = *w.parse;
  reuse_build(p.build, texts, text.size());
  p.kind = TextKind::M3uList;
  p.started = !first;  // a byte order mark counts only at the start of the text
  p.invalid = false;
  p.group = kNone;
  p.pending = false;
  p.pending_label.clear();
  std::size_t at = 0;
  do {
    std::size_t end = text.size();
    if (end - at > kReadPiece) {
      end = after_last_line_feed(text.data(), at, at + kReadPiece);
      if (end == std::string_view::npos) {  // a line longer than a portion
        end = text.find('\n', at + kReadPiece);
        end = end == std::string_view::npos ? text.size() : end + 1;
      }
    }
    feed(p, text.substr(at, end - at));
    at = end;
  } while (at < text.size() && !p.invalid);
}

// Where the items of a piece go in the joined build.
struct PieceSlot {
  std::size_t items = 0;
  std::array<std::size_t, 3> kinds{};
  std::vector<std::uint32_t> category_map;  // the piece's category ids to the joined build's
  std::vector<std::uint32_t> group_map;     // and its group ids
};

// Joins the parsed pieces, in order, to b: groups and counts here, the items' records on several
// threads when `on_threads` (else on this one). The texts are in place already; blocks a piece had
// to take for them move to b.
void join_pieces(Build& b, std::vector<PieceWork>& work, std::size_t count, bool on_threads) {
  std::vector<PieceSlot> slots(count);
  std::size_t items = b.items.size();
  std::array<std::size_t, 3> kinds{};
  for (std::size_t s = 0; s < 3; ++s) kinds[s] = b.store.kinds[s].items.size();
  for (std::size_t r = 0; r < count; ++r) {
    Build& part = work[r].parse->build;
    PieceSlot& slot = slots[r];
    slot.items = items;
    slot.kinds = kinds;
    slot.category_map.assign(part.store.category_text.size(), 0);
    slot.group_map.clear();
    for (const Group& g : part.groups) {
      const std::uint32_t id = group_of(b, g.text);
      b.groups[id].count += g.count;
      slot.category_map[g.category_id] = b.groups[id].category_id;
      slot.group_map.push_back(id);
    }
    items += part.items.size();
    for (std::size_t s = 0; s < 3; ++s) kinds[s] += part.store.kinds[s].items.size();
  }
  if (items >= UINT32_MAX) b.index_too_large = true;
  // The names marked for right-to-left shaping (by add_item, with the piece's own item numbers).
  for (std::size_t r = 0; r < count; ++r)
    for (ItemVisual mark : work[r].parse->build.store.visual.items) {
      if (slots[r].items + mark.item >= UINT32_MAX) break;
      mark.item += static_cast<std::uint32_t>(slots[r].items);
      b.store.visual.items.push_back(mark);
    }
  b.items.resize(items);
  b.store.item_category.resize(items);
  for (std::size_t s = 0; s < 3; ++s) b.store.kinds[s].items.resize(kinds[s]);
  auto place = [&](std::size_t r) {
    Build& part = work[r].parse->build;
    const PieceSlot& slot = slots[r];
    MediaItem* out_item = b.items.data() + slot.items;
    for (const MediaItem& m : part.items) {
      *out_item = m;
      out_item->group = slot.group_map[m.group];
      ++out_item;
    }
    std::uint32_t* category = b.store.item_category.data() + slot.items;
    for (std::uint32_t id : part.store.item_category) *category++ = slot.category_map[id];
    const auto offset = static_cast<std::uint32_t>(slot.items);
    for (std::size_t s = 0; s < 3; ++s) {
      std::uint32_t* out = b.store.kinds[s].items.data() + slot.kinds[s];
      for (std::uint32_t i : part.store.kinds[s].items) *out++ = i + offset;
    }
  };
  if (on_threads) {
    platform::parallel_for(count, place);
  } else {
    for (std::size_t r = 0; r < count; ++r) place(r);
  }
  for (std::size_t r = 0; r < count; ++r)
    for (TextBlock& block : work[r].parse->build.store.text.blocks) b.store.text.blocks.push_back(std::move(block));
}

// The pieces of text[0, until): cut at the first place a piece may start after each equal share.
std::vector<std::string_view> cut_pieces(std::string_view text, std::size_t count) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t at = next_piece_start(text, std::max(begin + 1, text.size() / count * i));
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(begin, at - begin));
    begin = at;
  }
  pieces.push_back(text.substr(begin));
  return pieces;
}

// Parses the pieces at the same time, into work, and runs the tasks `beside` on further threads.
// False when one of them holds an HLS marker: the text then needs one piece. The pieces lie in a
// text that starts at `text`; the texts of the piece at text + i are written from texts + i on, so
// every piece has as many bytes of room as it has itself.
bool parse_pieces(Parse& p, std::vector<PieceWork>& work, const std::vector<std::string_view>& pieces, bool first,
                  const char* text, char* texts, const std::vector<std::function<void()>>& beside) {
  while (work.size() < pieces.size()) {
    work.emplace_back();
    work.back().parse = std::make_unique<Parse>(Parse{p.path, p.source_url});
  }
  const std::size_t extra = beside.size();
  platform::parallel_for(pieces.size() + extra, [&](std::size_t i) {
    if (i < extra) return beside[i]();
    const std::string_view piece = pieces[i - extra];
    parse_piece(work[i - extra], piece, first && i == extra, texts + (piece.data() - text));
  });
  for (std::size_t r = 0; r < pieces.size(); ++r) {
    if (work[r].parse->invalid) p.invalid = true;
    if (work[r].parse->kind != TextKind::M3uList) return false;
  }
  return true;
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

// The status line counts the whole load, reading included, as the user waits for it.
void publish(Target& t, Build& build, const std::filesystem::path& path, Clock::time_point started) {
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
  const Clock::duration elapsed = t.now() - started;
  const auto ms = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  t.status = "Carregados " + std::to_string(c.items().size()) + " itens em " + std::to_string(ms) + " ms (" +
             platform::file_name_text(path).value_or("lista") + ")";
}

// Reads the rest of the file into p in portions, as one piece, or until `enough` says so after a
// portion. On failure, the system's description.
std::optional<std::string> read_in_one_piece(platform::PieceReader& file, Parse& p,
                                             const std::function<bool()>& enough = {}) {
  std::size_t capacity = kReadPiece;
  std::unique_ptr<char[]> buffer(new char[capacity]);
  std::size_t carried = 0;   // bytes of an unfinished line at the front of the buffer
  std::uint64_t offset = 0;  // in the file, of the next byte to read
  for (;;) {
    if (carried == capacity) {  // a line longer than the buffer
      std::unique_ptr<char[]> bigger(new char[capacity * 2]);
      std::memcpy(bigger.get(), buffer.get(), carried);
      buffer = std::move(bigger);
      capacity *= 2;
    }
    std::size_t got = 0;
    if (auto error = platform::read_piece_at(file, offset, buffer.get() + carried, capacity - carried, got))
      return error;
    offset += got;
    if (got == 0) {
      feed(p, std::string_view(buffer.get(), carried));
      return std::nullopt;
    }
    const std::size_t filled = carried + got;
    const std::size_t cut = after_last_line_feed(buffer.get(), carried, filled);
    if (cut == std::string_view::npos) {
      carried = filled;
      continue;
    }
    feed(p, std::string_view(buffer.get(), cut));
    if (p.invalid || (enough && enough())) return std::nullopt;
    carried = filled - cut;
    std::memmove(buffer.get(), buffer.get() + cut, carried);
  }
}

// A batch is read in this many parts at once: the system's copying of the file's pages is work for
// several threads too.
constexpr std::size_t kReadParts = 4;

// One part of a batch read by position.
struct ReadPart {
  std::uint64_t offset = 0;
  char* into = nullptr;
  std::size_t want = 0;
  std::size_t got = 0;
  std::optional<std::string> error;
};

void read_part(platform::PieceReader& file, ReadPart& part) {
  while (part.got < part.want) {
    std::size_t count = 0;
    part.error =
        platform::read_piece_at(file, part.offset + part.got, part.into + part.got, part.want - part.got, count);
    if (part.error || count == 0) return;
    part.got += count;
  }
}

// Reads the file in batches and parses each batch in pieces on several threads, the next batch
// being read and the one before joined meanwhile. Sets `hls` (and parses nothing more) when the
// text needs one piece. On failure, the system's description.
std::optional<std::string> read_in_pieces(platform::PieceReader& file, Parse& p, bool& hls) {
  std::size_t capacity = std::max<std::size_t>(piece_sizes().batch, 1);
  std::unique_ptr<char[]> current(new char[capacity]);
  std::unique_ptr<char[]> next(new char[capacity]);
  // Reads are made by position, never past the size the file had when opened (the texts' block
  // has that size), should the file grow meanwhile.
  std::uint64_t read_at = 0;  // the place in the file of the next byte to read
  std::vector<ReadPart> parts;
  // Plans the reading of buffer[from, capacity) from the file...
  auto plan = [&](char* buffer, std::size_t from) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity - from, file.size - read_at));
    parts.assign(want == 0 ? 0 : std::min(kReadParts, want), ReadPart{});
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::size_t begin = want / parts.size() * i;
      const std::size_t end = i + 1 == parts.size() ? want : want / parts.size() * (i + 1);
      parts[i].offset = read_at + begin;
      parts[i].into = buffer + from + begin;
      parts[i].want = end - begin;
    }
  };
  // ... and, once the parts are read, tells how far it got: the bytes up to the first part that
  // fell short (the end of the file) count.
  auto settle = [&](std::size_t from, std::size_t& size, bool& at_end) -> std::optional<std::string> {
    size = from;
    at_end = parts.empty();
    for (ReadPart& part : parts) {
      if (part.error) return part.error;
      size += part.got;
      read_at += part.got;
      if (part.got < part.want) {
        at_end = true;
        break;
      }
    }
    if (read_at == file.size) at_end = true;
    return std::nullopt;
  };
  auto fill = [&](char* buffer, std::size_t from, std::size_t& size, bool& at_end) {
    plan(buffer, from);
    platform::parallel_for(parts.size(), [&](std::size_t i) { read_part(file, parts[i]); });
    return settle(from, size, at_end);
  };
  std::size_t filled = 0;
  bool end = false;
  if (auto error = fill(current.get(), 0, filled, end)) return error;
  // Two sets of pieces: one batch is parsed into one while the batch before is joined from the
  // other.
  std::array<std::vector<PieceWork>, 2> work;
  std::size_t side = 0;    // the set of the batch parsed next
  std::size_t parsed = 0;  // pieces of the batch before, in the other set, not joined yet
  // The texts go to one block as large as the file, each piece's from the place of the piece in
  // the file on: the bytes they leave free are never touched, so they take no memory.
  char* const texts = text_block(p.build, file.size);
  std::size_t consumed = 0;  // the place of current[0] in the file
  for (bool first = true;;) {
    const std::string_view text(current.get(), filled);
    std::size_t until = filled;
    if (!end) until = last_piece_start(text);
    if (until == std::string_view::npos) {  // nowhere to cut in the whole buffer: a larger one
      capacity *= 2;
      std::unique_ptr<char[]> bigger(new char[capacity]);
      std::memcpy(bigger.get(), current.get(), filled);
      current = std::move(bigger);
      next.reset(new char[capacity]);
      if (auto error = fill(current.get(), filled, filled, end)) return error;
      continue;
    }
    // The text from `until` on starts the next batch, which is read while this one is parsed; the
    // batch before is joined meanwhile too.
    std::vector<std::function<void()>> beside;
    if (!end) {
      std::memcpy(next.get(), current.get() + until, filled - until);
      plan(next.get(), filled - until);
      for (ReadPart& part : parts) beside.emplace_back([&file, &part] { read_part(file, part); });
    }
    if (parsed != 0)
      beside.emplace_back(
          [&, before = &work[1 - side], count = parsed] { join_pieces(p.build, *before, count, false); });
    const std::vector<std::string_view> pieces = cut_pieces(text.substr(0, until), platform::worker_count());
    if (!parse_pieces(p, work[side], pieces, first, current.get(), texts + consumed, beside)) {
      hls = true;
      return std::nullopt;
    }
    if (p.invalid) return std::nullopt;
    parsed = pieces.size();
    if (end) {
      join_pieces(p.build, work[side], parsed, true);
      return std::nullopt;
    }
    std::size_t next_filled = 0;
    bool next_end = false;
    if (auto error = settle(filled - until, next_filled, next_end)) return error;
    consumed += until;
    side = 1 - side;
    std::swap(current, next);
    filled = next_filled;
    end = next_end;
    first = false;
  }
}

// Opens a playlist for reading: only a regular file no larger than the limit (a FIFO or a device
// would block the read or never end, and a larger file is no playlist of ours).
std::optional<std::string> open_playlist(const std::filesystem::path& path, platform::PieceReader& file) {
  if (auto error = platform::open_for_pieces(path, file)) return error;
  if (file.size > kMaxPlaylistFileBytes) {
    platform::close_pieces(file);
    return "o arquivo tem " + byte_size_text(file.size) + ", mais que o limite de " +
           byte_size_text(kMaxPlaylistFileBytes) + " de uma playlist";
  }
  return std::nullopt;
}

void load_file(Target& t, const std::filesystem::path& path, const std::optional<std::string>& source_url) {
  // Success and failure both drop the previous catalogue; dropping it first halves the peak.
  clear_catalogue(t.catalogue);
  const Clock::time_point started = t.now();
  platform::PieceReader file;
  if (auto error = open_playlist(path, file)) return fail(t, *error);

  auto p = std::make_unique<Parse>(Parse{path, source_url});
  start_build(p->build, file.size);
  std::optional<std::string> error;
  bool hls = false;
  if (file.size >= piece_sizes().from) error = read_in_pieces(file, *p, hls);
  if (hls) {  // from the start, in one piece
    platform::close_pieces(file);
    if (auto reopened = open_playlist(path, file)) return fail(t, *reopened);
    p = std::make_unique<Parse>(Parse{path, source_url});
    start_build(p->build, file.size);
  }
  if (file.size < piece_sizes().from || hls) error = read_in_one_piece(file, *p);
  platform::close_pieces(file);
  if (error) return fail(t, *error);
  if (p->invalid) return fail(t, kNotUtf8);
  finish(*p);
  publish(t, p->build, p->path, started);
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
  publish(t, p.build, p.path, started);
}

void load_text_in_pieces(Target& t, const std::filesystem::path& path, std::string_view text,
                         const std::vector<std::size_t>& cuts, const std::optional<std::string>& source_url) {
  clear_catalogue(t.catalogue);
  const Clock::time_point started = t.now();
  auto p = std::make_unique<Parse>(Parse{path, source_url});
  start_build(p->build, text.size());
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  for (std::size_t cut : cuts) {
    const std::size_t at = next_piece_start(text, std::max(cut, begin + 1));
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(begin, at - begin));
    begin = at;
  }
  pieces.push_back(text.substr(begin));
  std::vector<PieceWork> work;
  if (parse_pieces(*p, work, pieces, true, text.data(), text_block(p->build, text.size()), {})) {
    if (!p->invalid) join_pieces(p->build, work, pieces.size(), true);
  } else {
    p = std::make_unique<Parse>(Parse{path, source_url});
    start_build(p->build, text.size());
    feed(*p, text);
  }
  if (p->invalid) return fail(t, kNotUtf8);
  finish(*p);
  publish(t, p->build, p->path, started);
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
  publish(t, b, path, started);
}

}  // namespace

std::string load_catalogue_file(Catalogue& catalogue, const std::filesystem::path& path,
                                const std::optional<std::string>& source_url, std::string_view search_text,
                                const ClockSource& now) {
  std::string status;
  Target t{catalogue, search_text, now, status};
  try {
    load_file(t, path, source_url);
  } catch (const std::bad_alloc&) {
    // A list larger than the memory there is: whatever was built so far goes, the program goes on.
    clear_catalogue(catalogue);
    status = "Erro ao ler arquivo: memória insuficiente para carregar a lista (" +
             platform::file_name_text(path).value_or("lista") + ")";
  }
  return status;
}

std::optional<bool> playlist_file_has_entries(const std::filesystem::path& path) {
  platform::PieceReader file;
  if (open_playlist(path, file)) return std::nullopt;
  const std::optional<std::string> no_source;
  Parse p{path, no_source};
  // An HLS playlist is entries of its own; a list has entries once one item is built.
  const auto found = [&] { return !p.invalid && (p.kind != TextKind::M3uList || !p.build.items.empty()); };
  auto error = read_in_one_piece(file, p, found);
  platform::close_pieces(file);
  if (error) return std::nullopt;
  return found();
}

void load_playlist_file(PlayerApp& app, const std::filesystem::path& path,
                        const std::optional<std::string>& source_url) {
  app.status_text = load_catalogue_file(app.catalogue, path, source_url, app.search_text, app.now);
  list_replaced(app);
}

void load_playlist_text(PlayerApp& app, const std::filesystem::path& path, std::string_view text,
                        const std::optional<std::string>& source_url) {
  Target t{app.catalogue, app.search_text, app.now, app.status_text};
  load_text(t, path, text, source_url);
  list_replaced(app);
}

PieceSizes& piece_sizes() {
  static PieceSizes sizes;
  return sizes;
}

void load_playlist_text_in_pieces(PlayerApp& app, const std::filesystem::path& path, std::string_view text,
                                  const std::vector<std::size_t>& cuts, const std::optional<std::string>& source_url) {
  Target t{app.catalogue, app.search_text, app.now, app.status_text};
  load_text_in_pieces(t, path, text, cuts, source_url);
  list_replaced(app);
}

void load_playlist_records(PlayerApp& app, const std::vector<PlaylistRecord>& records,
                           const std::filesystem::path& path) {
  Target t{app.catalogue, app.search_text, app.now, app.status_text};
  load_records(t, records, path);
  list_replaced(app);
}

}  // namespace orbe
