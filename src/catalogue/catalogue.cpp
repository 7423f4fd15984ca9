// The visible part of the catalogue: categories of the current kind and the filtered item list.
#include "catalogue/catalogue.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "catalogue/catalogue_access.h"
#include "catalogue/search_index.h"
#include "platform/background.h"
#include "platform/memory.h"
#include "text/unicode_text.h"

namespace orbe {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

std::size_t slot(MediaKind kind) { return static_cast<std::size_t>(kind); }

// ---- the index ------------------------------------------------------------------------------

void categories_by_index(Catalogue& c) {
  const CatalogueStore& s = CatalogueAccess::store(c);
  const KindIndex& k = s.kinds[slot(c.kind())];
  std::vector<CategoryCount>& out = CatalogueAccess::categories(c);
  out.clear();
  for (std::uint32_t id : s.category_order)
    if (k.category_counts[id] != 0) out.push_back({std::string(s.category_text[id]), k.category_counts[id]});
}

void filter_by_index(Catalogue& c, const std::string& query) {
  CatalogueStore& s = CatalogueAccess::store(c);
  KindIndex& k = s.kinds[slot(c.kind())];
  std::vector<std::uint32_t>& out = CatalogueAccess::filtered(c);
  out.clear();

  std::uint32_t selected = kNone;
  if (!c.category().empty()) {
    const auto it = s.category_id.find(c.category());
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

  build_search_names(k, c.items());
  SearchScope scope;
  scope.selected = selected;
  scope.category_hit = any_category_hit ? &category_hit : nullptr;
  scope.item_category = &s.item_category;
  search_names(k, query, scope, out);
}

}  // namespace

std::vector<CategoryCount> scan_categories(const Catalogue& c) {
  std::map<std::string_view, std::size_t> counts;  // byte-wise order of the UTF-8 text
  for (const MediaItem& item : c.items())
    if (item.kind == c.kind()) ++counts[c.category_of(item)];
  std::vector<CategoryCount> out;
  for (const auto& [text, count] : counts) out.push_back({std::string(text), count});
  return out;
}

std::vector<std::uint32_t> scan_filter(const Catalogue& c, std::string_view search_text) {
  const std::string query = unicode::to_lower(unicode::trim(search_text));
  std::vector<std::uint32_t> out;
  const MediaItems& items = c.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MediaItem& item = items[i];
    if (item.kind != c.kind()) continue;
    const std::string_view category = c.category_of(item);
    if (!c.category().empty() && category != c.category()) continue;
    if (!query.empty() && unicode::to_lower(item.name()).find(query) == std::string::npos &&
        unicode::to_lower(category).find(query) == std::string::npos)
      continue;
    out.push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

void rebuild_categories(Catalogue& c) {
  if (CatalogueAccess::store(c).indexed) return categories_by_index(c);
  CatalogueAccess::categories(c) = scan_categories(c);
}

void rebuild_filter(Catalogue& c, std::string_view search_text) {
  const std::string query = unicode::to_lower(unicode::trim(search_text));
  // A query with a line feed could match across the index's name separators.
  if (CatalogueAccess::store(c).indexed && query.find('\n') == std::string::npos) return filter_by_index(c, query);
  CatalogueAccess::filtered(c) = scan_filter(c, search_text);
}

void select_kind(Catalogue& c, MediaKind kind, std::string_view search_text) {
  CatalogueAccess::kind(c) = kind;
  CatalogueAccess::category(c).clear();
  rebuild_categories(c);
  rebuild_filter(c, search_text);
}

void select_category(Catalogue& c, std::string category, std::string_view search_text) {
  CatalogueAccess::category(c) = std::move(category);
  rebuild_filter(c, search_text);
}

void prepare_search(Catalogue& c) {
  CatalogueStore& s = CatalogueAccess::store(c);
  if (s.indexed) build_search_names(s.kinds[slot(c.kind())], c.items());
}

bool search_prepared(const Catalogue& c) {
  const CatalogueStore& s = CatalogueAccess::store(c);
  return !s.indexed || s.kinds[slot(c.kind())].names_built;
}

void clear_catalogue(Catalogue& c) {
  // The pages of the large text blocks go back to the system on several threads first: freed by
  // one thread, the texts of a list of a million long names take some 30 ms more.
  struct Part {
    char* data;
    std::size_t size;
  };
  constexpr std::size_t kPart = std::size_t{8} << 20;
  std::vector<Part> parts;
  for (const TextBlock& block : CatalogueAccess::store(c).text.blocks)
    if (block.size >= 2 * kPart)
      for (std::size_t at = 0; at < block.size; at += kPart)
        parts.push_back({block.bytes.get() + at, std::min(kPart, block.size - at)});
  platform::parallel_for(parts.size(), [&](std::size_t i) { platform::discard_pages(parts[i].data, parts[i].size); });
  // Replaced rather than cleared, so that the memory of a large list goes back at once; the
  // current kind and category stay, as they do after a failed load.
  const MediaKind kind = c.kind();
  std::string category = std::move(CatalogueAccess::category(c));
  c = Catalogue{};
  CatalogueAccess::kind(c) = kind;
  CatalogueAccess::category(c) = std::move(category);
}

void rebuild_categories(PlayerApp& app) { rebuild_categories(app.catalogue); }
void rebuild_filter(PlayerApp& app) {
  rebuild_filter(app.catalogue, app.search_text);
  app.list_changed = true;
}
void select_kind(PlayerApp& app, MediaKind kind) {
  select_kind(app.catalogue, kind, app.search_text);
  app.list_changed = true;
}
void select_category(PlayerApp& app, std::string category) {
  select_category(app.catalogue, std::move(category), app.search_text);
  app.list_changed = true;
}
void prepare_search(PlayerApp& app) { prepare_search(app.catalogue); }
void clear_catalogue(PlayerApp& app) {
  clear_catalogue(app.catalogue);
  list_replaced(app);
}

void list_replaced(PlayerApp& app) {
  // Indices into the old items mean other entries (or none) in the new ones. What is playing
  // keeps its own copy of its name and address.
  app.selected_item.reset();
  app.playing_item.reset();
  app.reveal_row.reset();
  app.list_changed = true;
}

}  // namespace orbe
