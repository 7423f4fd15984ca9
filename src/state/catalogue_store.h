#pragma once
// Storage behind the texts of the catalogue's items, plus the per-load search index.
// Part of Catalogue (state/catalogue.h): built by every load together with the item list; the
// lower-cased names of a kind follow on the first search in that kind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "state/visual_texts.h"

namespace orbe {

// One block of text storage and its size.
struct TextBlock {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
};

// Append-only text storage in large blocks; a text never moves once written, so views into it
// stay valid until the store is dropped.
struct TextArena {
  std::vector<TextBlock> blocks;
  char* cursor = nullptr;
  std::size_t room = 0;        // bytes left after cursor in the current block
  std::size_t block_size = 0;  // size of the next block (set by the loader from the file size)
};

// Lower-cased names of the items of one kind, for the search: each name followed by '\n', in
// item order, spread over blocks that each hold whole names.
struct NameChunk {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t capacity = 0;
  std::uint32_t first = 0;  // position, among the kind's items, of the chunk's first name
};

struct KindIndex {
  std::vector<std::uint32_t> items;            // indices into the catalogue's items, ascending
  std::vector<std::uint32_t> category_counts;  // per category id: items of this kind
  // Built from the items' names on the first non-empty search in this kind (most lists are
  // never searched in every kind, and a load that skips them is a quarter faster).
  bool names_built = false;
  std::vector<NameChunk> chunks;         // their lower-cased names
  std::vector<std::uint32_t> name_ends;  // per item of the kind: end of its name in its chunk
};

// A group title of the list and the category it gives, by the id the items hold.
struct GroupText {
  std::string_view text;
  std::uint32_t category = 0;  // id among the categories
};

struct CatalogueStore {
  TextArena text;
  std::vector<GroupText> groups;  // by id

  // False when the list is too large for the index's 32-bit positions; the rebuilds then scan
  // the items directly.
  bool indexed = false;

  std::array<KindIndex, 3> kinds;
  std::vector<std::uint32_t> item_category;     // category id of every item
  std::vector<std::string_view> category_text;  // by id
  std::vector<std::string> category_lower;      // by id
  std::vector<std::uint32_t> category_order;    // ids in ascending byte order of their text
  std::unordered_map<std::string_view, std::uint32_t> category_id;

  // What is drawn for the names and categories with right-to-left characters (no entry for
  // the others).
  VisualTexts visual;
};

}  // namespace orbe
