#pragma once
// The channel panel's item list: a scroll area over the catalogue's filtered list that builds only the rows
// in view. Every row is taken to be 36 points high plus the style's vertical item spacing.
#include <cstddef>

#include "state/app.h"
#include "views/frame_io.h"

namespace orbe {

namespace views {

constexpr float kRowHeight = 36.0f;  // points

// The rows to build, [first, end), for a list of `rows` rows at `pitch`, with the visible part
// from `top` to `bottom` measured from the start of the content.
struct RowWindow {
  std::size_t first = 0;
  std::size_t end = 0;
};
RowWindow visible_rows(std::size_t rows, double pitch, double top, double bottom);

// The list itself, in the rest of the panel.
void item_list(PlayerApp& app, FrameRequests& requests);

}  // namespace views

}  // namespace orbe
