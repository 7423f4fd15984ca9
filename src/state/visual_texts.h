#pragma once
// The visual forms of a catalogue's texts, the ones drawn for names and categories in
// right-to-left scripts (made by src/text/bidi). A plain record kept in the catalogue's store.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orbe {

// The visual forms of the texts of one catalogue. The few category texts are shaped when the
// catalogue is built and found by content, so a copy of a category's text finds its visual form
// too. Item names with right-to-left characters are only marked while the catalogue is built
// (in item order, found by a binary search) and each is shaped the first time it is drawn: a
// list of millions of Arabic names loads as fast as any other, and only the rows that are shown
// ever pay for their shaping, once.
// 32 bytes a marked name.
struct ItemVisual {
  const char* logical = nullptr;  // the name it is made from, to tell a stale entry
  std::uint32_t item = 0;
  std::uint32_t size = 0;                // bytes of that name
  mutable const char* visual = nullptr;  // its visual form once made (nullptr before)
  mutable std::size_t visual_size = 0;
};

struct VisualTexts {
  std::vector<ItemVisual> items;                                 // ascending item
  std::unordered_map<std::string_view, std::string_view> texts;  // logical -> visual
  std::deque<std::string> keys;                                  // copies of logical texts that had no lasting storage
  // Storage of the visual forms. Readers fill it too, as names are first drawn: a cache that
  // changes nothing a reader can see but the speed of the next look-up.
  mutable std::vector<std::unique_ptr<char[]>> blocks;
  mutable char* cursor = nullptr;
  mutable std::size_t room = 0;
};

}  // namespace orbe
