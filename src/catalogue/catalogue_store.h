#pragma once
// Storage behind the texts of PlayerApp::items, plus the per-load search index.
// Replaced as a whole together with the item list by every load.
#include <memory>
#include <string>
#include <vector>

struct CatalogueStore {
  // Blocks of text that MediaItem views point into; a block never moves once written.
  std::vector<std::unique_ptr<char[]>> blocks;
};
