/*
 * Keeps reordered text in blocks owned by the table and hands out views into them. Item names are
 * only recorded at first, and shown_item fills in their visual form; other texts are shaped at
 * once and looked up by their logical bytes. Both lookups return the given text when nothing
 * matches. shown_item writes to its const table without a lock, so calls on one table must not
 * overlap.
 */
#include "catalogue/visual_names.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "text/bidi.h"

namespace orbe {

namespace {

char* table_alloc(const VisualTexts& table, std::size_t size) {
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  // What is left of the current block is abandoned: with 10 bytes left, a request for 30 opens a
  // 65536-byte block and leaves 65506.
  if (table.room < size) {
    const std::size_t block = std::max(kBlock, size);
    table.blocks.push_back(std::make_unique<char[]>(block));
    table.cursor = table.blocks.back().get();
    table.room = block;
  }
  char* out = table.cursor;
  table.cursor += size;
  table.room -= size;
  return out;
}

std::string_view store_visual(const VisualTexts& table, std::string_view logical) {
  thread_local std::string visual;
  visual.clear();
  text::append_visual_order(logical, visual);
  if (visual.empty()) return std::string_view("", 0);  // never a null view: that stands for "not made"
  char* bytes = table_alloc(table, visual.size());
  if (!visual.empty()) std::memcpy(bytes, visual.data(), visual.size());
  return {bytes, visual.size()};
}

}  // namespace

void add_item_visual(VisualTexts& table, std::uint32_t item, std::string_view name) {
  // The record holds the size in 32 bits, so a longer name stays unmarked and is drawn as given.
  if (name.size() > UINT32_MAX || !text::has_right_to_left(name)) return;
  table.items.push_back(ItemVisual{name.data(), item, static_cast<std::uint32_t>(name.size()), nullptr, 0});
}

std::string_view shown_item(const VisualTexts& table, std::uint32_t item, std::string_view name) {
  if (table.items.empty()) return name;
  const auto it = std::lower_bound(table.items.begin(), table.items.end(), item,
                                   [](const ItemVisual& e, std::uint32_t i) { return e.item < i; });
  // The number alone is not enough: the name must also be the very bytes that were marked.
  if (it == table.items.end() || it->item != item || it->logical != name.data() || it->size != name.size()) return name;
  if (it->visual == nullptr) {
    const std::string_view visual = store_visual(table, name);
    it->visual = visual.data();
    it->visual_size = visual.size();
  }
  return {it->visual, it->visual_size};
}

void add_visual(VisualTexts& table, std::string_view logical, bool lasting) {
  if (!text::has_right_to_left(logical) || table.texts.contains(logical)) return;
  const std::string_view visual = store_visual(table, logical);
  std::string_view key = logical;
  if (!lasting) key = table.keys.emplace_back(logical);
  table.texts.emplace(key, visual);
}

std::string_view shown(const VisualTexts& table, std::string_view logical) {
  if (table.texts.empty()) return logical;
  const auto it = table.texts.find(logical);
  return it == table.texts.end() ? logical : it->second;
}

}  // namespace orbe
