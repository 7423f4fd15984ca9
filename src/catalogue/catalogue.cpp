// The visible part of the catalogue: categories of the current kind and the filtered item list.
#include "catalogue/catalogue.h"

#include <cstdint>
#include <map>

#include "catalogue/search_index.h"
#include "text/unicode_text.h"

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

std::size_t slot(MediaKind kind) { return static_cast<std::size_t>(kind); }

// ---- plain scans, for item lists that carry no index -----------------------------------------

void categories_by_scan(PlayerApp& app) {
  std::map<std::string_view, std::size_t> counts;  // byte-wise order of the UTF-8 text
  for (const MediaItem& item : app.items)
    if (item.kind == app.current_kind) ++counts[item.category];
  app.categories.clear();
  for (const auto& [text, count] : counts) app.categories.push_back({std::string(text), count});
}

void filter_by_scan(PlayerApp& app, const std::string& query) {
  app.filtered_indices.clear();
  for (std::size_t i = 0; i < app.items.size(); ++i) {
    const MediaItem& item = app.items[i];
    if (item.kind != app.current_kind) continue;
    if (!app.selected_category.empty() && item.category != app.selected_category) continue;
    if (!query.empty() && unicode::to_lower(item.name).find(query) == std::string::npos &&
        unicode::to_lower(item.category).find(query) == std::string::npos)
      continue;
    app.filtered_indices.push_back(static_cast<std::uint32_t>(i));
  }
}

// ---- the index ------------------------------------------------------------------------------

void categories_by_index(PlayerApp& app) {
  const CatalogueStore& s = app.catalogue_store;
  const KindIndex& k = s.kinds[slot(app.current_kind)];
  app.categories.clear();
  for (std::uint32_t id : s.category_order)
    if (k.category_counts[id] != 0) app.categories.push_back({std::string(s.category_text[id]), k.category_counts[id]});
}

// Calls `hit` with the position (among the kind's items) of every item whose lower-cased name
// contains the query, in order. The query holds no line feed, so a match never runs from one
// name into the next.
template <class HitFn>
void for_each_name_hit(const KindIndex& k, std::string_view query, HitFn&& hit) {
  for (const NameChunk& c : k.chunks) {
    const std::string_view text(c.bytes.get(), c.size);
    std::uint32_t j = c.first;
    std::size_t at = unicode::find(text, query);
    while (at != std::string_view::npos) {
      while (k.name_ends[j] < at + query.size()) ++j;  // the name that holds the match
      hit(j);
      at = unicode::find(text, query, std::size_t{k.name_ends[j]} + 1);
      ++j;
    }
  }
}

void filter_by_index(PlayerApp& app, const std::string& query) {
  const CatalogueStore& s = app.catalogue_store;
  const KindIndex& k = s.kinds[slot(app.current_kind)];
  std::vector<std::uint32_t>& out = app.filtered_indices;
  out.clear();

  std::uint32_t selected = kNone;
  if (!app.selected_category.empty()) {
    const auto it = s.category_id.find(app.selected_category);
    if (it == s.category_id.end()) return;  // no item has that category
    selected = it->second;
  }
  auto all_of_selection = [&] {
    if (selected == kNone) {
      out.assign(k.items.begin(), k.items.end());
    } else {
      for (std::uint32_t i : k.items)
        if (s.item_category[i] == selected) out.push_back(i);
    }
  };
  if (query.empty()) return all_of_selection();

  // Categories that contain the query pass all their items.
  std::vector<char> category_hit(s.category_text.size(), 0);
  bool any_category_hit = false;
  for (std::uint32_t id = 0; id < category_hit.size(); ++id) {
    if (k.category_counts[id] == 0 || (selected != kNone && id != selected)) continue;
    if (s.category_lower[id].find(query) != std::string::npos) category_hit[id] = any_category_hit = true;
  }
  if (selected != kNone && category_hit[selected]) return all_of_selection();

  if (!any_category_hit) {
    for_each_name_hit(k, query, [&](std::uint32_t j) {
      const std::uint32_t i = k.items[j];
      if (selected == kNone || s.item_category[i] == selected) out.push_back(i);
    });
    return;
  }
  std::vector<std::uint32_t> hits;
  for_each_name_hit(k, query, [&](std::uint32_t j) { hits.push_back(j); });
  std::size_t h = 0;
  for (std::uint32_t j = 0; j < k.items.size(); ++j) {
    const bool name_hit = h < hits.size() && hits[h] == j;
    h += name_hit;
    const std::uint32_t i = k.items[j];
    if (name_hit || category_hit[s.item_category[i]]) out.push_back(i);
  }
}

}  // namespace

void attach_search_index(PlayerApp& app) {
  CatalogueStore& s = app.catalogue_store;
  s.indexed_items = app.items.data();
  s.indexed_count = app.items.size();
  s.indexed_first_name = app.items.empty() ? nullptr : app.items.front().name.data();
  s.indexed_last_name = app.items.empty() ? nullptr : app.items.back().name.data();
}

bool search_index_usable(const PlayerApp& app) {
  const CatalogueStore& s = app.catalogue_store;
  if (!s.indexed || s.indexed_items != app.items.data() || s.indexed_count != app.items.size()) return false;
  return app.items.empty() ||
         (app.items.front().name.data() == s.indexed_first_name && app.items.back().name.data() == s.indexed_last_name);
}

void rebuild_categories(PlayerApp& app) {
  if (search_index_usable(app)) return categories_by_index(app);
  categories_by_scan(app);
}

void rebuild_filter(PlayerApp& app) {
  const std::string query = unicode::to_lower(unicode::trim(app.search_text));
  if (search_index_usable(app) && query.find('\n') == std::string::npos) return filter_by_index(app, query);
  filter_by_scan(app, query);
}

void select_kind(PlayerApp& app, MediaKind kind) {
  app.current_kind = kind;
  app.selected_category.clear();
  rebuild_categories(app);
  rebuild_filter(app);
}

void select_category(PlayerApp& app, std::string category) {
  app.selected_category = std::move(category);
  rebuild_filter(app);
}

void clear_catalogue(PlayerApp& app) {
  // Swapped out rather than cleared, so that the memory of a large list goes back at once.
  std::vector<MediaItem>().swap(app.items);
  app.catalogue_store = CatalogueStore{};
  std::vector<std::uint32_t>().swap(app.filtered_indices);
  std::vector<CategoryCount>().swap(app.categories);
  app.channel_count = app.movie_count = app.series_count = 0;
}
