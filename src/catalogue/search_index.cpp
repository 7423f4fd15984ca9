// The search names and their scan. Both split the kind's items into runs of a few tens of
// thousands and hand the runs to platform::parallel_for; each run's result is its own and the
// results are joined in order, so the outcome is the one a single pass gives.
#include "catalogue/search_index.h"

#include <algorithm>
#include <cstring>

#include "platform/background.h"
#include "text/unicode_text.h"

namespace orbe {

namespace {

// Items per run: small enough that the threads share a keystroke's work evenly, large enough that
// starting a run costs nothing beside it.
constexpr std::size_t kRunItems = 32 * 1024;
// Largest block of lower-cased names (the positions in it are 32-bit).
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

std::size_t run_count(std::size_t items) { return (items + kRunItems - 1) / kRunItems; }

}  // namespace

void build_search_names(KindIndex& k, const MediaItems& items) {
  if (k.names_built) return;
  const std::size_t n = k.items.size();
  const std::size_t runs = run_count(n);
  std::vector<std::vector<NameChunk>> run_chunks(runs);
  k.name_ends.resize(n);
  platform::parallel_for(runs, [&](std::size_t r) {
    const std::size_t begin = r * kRunItems;
    const std::size_t end = std::min(n, begin + kRunItems);
    std::vector<NameChunk>& chunks = run_chunks[r];
    std::size_t j = begin;
    while (j < end) {
      // As many names as fit one block, at least one.
      std::size_t capacity = 0;
      std::size_t last = j;
      while (last < end) {
        const std::size_t need = unicode::lower_capacity(items[k.items[last]].name_size) + 1;
        if (last > j && capacity + need > kMaxChunk) break;
        capacity += need;
        ++last;
      }
      NameChunk c;
      c.capacity = capacity;
      c.bytes.reset(new char[capacity]);
      c.first = static_cast<std::uint32_t>(j);
      for (; j < last; ++j) {
        c.size += unicode::lower_into(items[k.items[j]].name(), c.bytes.get() + c.size);
        k.name_ends[j] = static_cast<std::uint32_t>(c.size);
        c.bytes[c.size++] = '\n';
      }
      chunks.push_back(std::move(c));
    }
  });
  k.chunks.clear();
  for (std::vector<NameChunk>& chunks : run_chunks)
    for (NameChunk& c : chunks) k.chunks.push_back(std::move(c));
  k.names_built = true;
}

void search_names(const KindIndex& k, std::string_view query, const SearchScope& scope,
                  std::vector<std::uint32_t>& out) {
  // The runs never cross a block, so each is one range of text with its own names.
  struct Run {
    const NameChunk* chunk;
    std::uint32_t first, end;  // positions among the kind's items
    std::vector<std::uint32_t> found;
  };
  std::vector<Run> runs;
  for (std::size_t c = 0; c < k.chunks.size(); ++c) {
    const std::uint32_t chunk_end =
        c + 1 < k.chunks.size() ? k.chunks[c + 1].first : static_cast<std::uint32_t>(k.items.size());
    for (std::uint32_t j = k.chunks[c].first; j < chunk_end;) {
      const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(chunk_end, std::size_t{j} + kRunItems));
      runs.push_back({&k.chunks[c], j, end, {}});
      j = end;
    }
  }
  const std::uint32_t selected = scope.selected;
  const std::vector<std::uint32_t>& item_category = *scope.item_category;
  platform::parallel_for(runs.size(), [&](std::size_t r) {
    Run& run = runs[r];
    const char* base = run.chunk->bytes.get();
    const std::size_t from = run.first == run.chunk->first ? 0 : std::size_t{k.name_ends[run.first - 1]} + 1;
    const std::size_t until = std::size_t{k.name_ends[run.end - 1]};
    const std::string_view text(base + from, until - from);
    std::vector<std::uint32_t>& found = run.found;
    found.reserve(run.end - run.first);  // one allocation, however dense the matches
    // Positions in `text` are relative to `from`.
    auto end_of = [&](std::uint32_t j) { return std::size_t{k.name_ends[j]} - from; };
    auto wanted = [&](std::uint32_t i) { return selected == UINT32_MAX || item_category[i] == selected; };
    std::uint32_t j = run.first;
    std::size_t at = unicode::find(text, query);
    if (scope.category_hit == nullptr) {
      while (at != std::string_view::npos) {
        while (end_of(j) < at + query.size()) ++j;  // the name that holds the match
        const std::uint32_t i = k.items[j];
        if (wanted(i)) found.push_back(i);
        at = unicode::find(text, query, end_of(j) + 1);
        ++j;
      }
      return;
    }
    const std::vector<char>& category_hit = *scope.category_hit;
    for (; j < run.end; ++j) {
      bool name_hit = false;
      if (at != std::string_view::npos && at + query.size() <= end_of(j)) {
        name_hit = true;
        at = unicode::find(text, query, end_of(j) + 1);
      }
      const std::uint32_t i = k.items[j];
      if ((name_hit || category_hit[item_category[i]]) && wanted(i)) found.push_back(i);
    }
  });
  std::size_t total = out.size();
  for (const Run& run : runs) total += run.found.size();
  out.reserve(total);
  for (const Run& run : runs) out.insert(out.end(), run.found.begin(), run.found.end());
}

}  // namespace orbe
