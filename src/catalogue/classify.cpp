/*
 * Decides an entry's kind and category by looking for known words in its lowercased group title,
 * first left of a bar and then in the whole title.
 */
#include "catalogue/classify.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "text/unicode_text.h"

namespace orbe {

namespace {

constexpr std::string_view kGeneral = "Geral";

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (text.find(w) != std::string_view::npos) return true;
  return false;
}

}  // namespace

// The category is a view into group unless it is the fixed text, so group must outlive the result.
GroupClass classify_group_view(std::string_view group) {
  const std::string_view title = unicode::trim(group);
  if (title.empty()) return {MediaKind::Channel, kGeneral};

  // "Kind | Genre": the left part names the kind, the right part is the category.
  if (const std::size_t bar = title.find('|'); bar != std::string_view::npos) {
    const std::string left = unicode::to_lower(unicode::trim(title.substr(0, bar)));
    const std::string_view right = unicode::trim(title.substr(bar + 1));
    const std::string_view category = right.empty() ? kGeneral : right;
    // Series words are tried before film words, so "Filmes e Séries | Drama" gives Series with
    // category "Drama". An unknown left part falls through: "BR | Filmes" becomes a Movie whose
    // category is the full title.
    if (contains_any(left, {"série", "serie"})) return {MediaKind::Series, category};
    if (contains_any(left, {"filme", "movie", "vod", "cinema"})) return {MediaKind::Movie, category};
    if (contains_any(left, {"canal", "canais", "tv", "live"})) return {MediaKind::Channel, category};
  }

  // The whole title decides, and is the category.
  const std::string whole = unicode::to_lower(title);
  if (contains_any(whole, {"série", "serie", "temporada", "season"})) return {MediaKind::Series, title};
  if (contains_any(whole, {"filme", "movie", "vod", "cinema"})) return {MediaKind::Movie, title};
  return {MediaKind::Channel, title};
}

std::pair<MediaKind, std::string> classify_group(std::string_view group) {
  // Copies the category, so this result does not depend on group's lifetime.
  const GroupClass c = classify_group_view(group);
  return {c.kind, std::string(c.category)};
}

}  // namespace orbe
