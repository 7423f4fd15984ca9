#include "catalogue/catalogue.h"

// Placeholder until the catalogue lands.
void load_playlist_file(PlayerApp& app, const std::filesystem::path&, const std::optional<std::string>&) {
  clear_catalogue(app);
}
std::pair<MediaKind, std::string> classify_group(std::string_view group) {
  return {MediaKind::Channel, std::string(group)};
}
void rebuild_categories(PlayerApp&) {}
void rebuild_filter(PlayerApp&) {}
void select_kind(PlayerApp& app, MediaKind kind) { app.current_kind = kind; }
void select_category(PlayerApp& app, std::string category) { app.selected_category = std::move(category); }
void clear_catalogue(PlayerApp& app) {
  app.items.clear();
  app.catalogue_store = {};
  app.filtered_indices.clear();
  app.categories.clear();
  app.channel_count = app.movie_count = app.series_count = 0;
}
