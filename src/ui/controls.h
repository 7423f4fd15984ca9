#pragma once
// The interactive widgets of the kit, on top of Dear ImGui: selectable labels, buttons with the
// style's minimum size, hinted text fields and combo boxes whose closed text is a label, plus the
// small text helpers the views share. The plain labels and the spinner are in ui/widgets.h.
#include <cstddef>
#include <string>
#include <string_view>

#include "imgui.h"

namespace orbe {

namespace views {

// Minimum size of buttons and other interactive widgets, in points.
constexpr float kMinInteractiveWidth = 40.0f;
constexpr float kMinInteractiveHeight = 18.0f;

// Widths for selectable_label.
constexpr float kFitText = 0.0f;     // as wide as the text and its padding
constexpr float kFillWidth = -1.0f;  // the rest of the row (at least the text)

// A label that draws a selected state and reports clicks: selection fill and selection text colour
// when selected, hover fill and text when hovered, plain text otherwise. `id` names the widget
// inside the current id scope; the text is never parsed for ids, so any text is safe. A text that
// does not fit is cut with an ellipsis. Returns true when clicked.
bool selectable_label(const char* id, std::string_view text, bool selected, float width = kFitText, float height = 0.0f,
                      ImGuiSelectableFlags flags = 0);

// A button at least the style's minimum interactive size, text centred. With a `max_width` (pixels)
// narrower than it would be, it is that wide (never below the minimum) and its text is cut with an
// ellipsis.
bool button(const char* text, float max_width = 0.0f);
// The width in pixels button(text) takes.
float button_width(const char* text);
// A button without vertical padding, for rows.
bool small_button(const char* text);

// A label in a text size (points) and colour, cut with an ellipsis beyond `max_width` pixels.
void clipped_label(std::string_view text, float size_points, ImU32 colour, float max_width);
// The width in pixels of a text at a text size in points.
float text_width(std::string_view text, float size_points);

// A single-line text field with a hint shown while it is empty; `width` in pixels, 0 for the rest
// of the row. The hint is recorded like a label so the tests can find the field. Returns true
// when the text changed.
bool text_field(const char* id, const char* hint, std::string& value, float width = 0.0f,
                ImGuiInputTextFlags flags = 0);

// Frame padding that gives every framed widget the style's minimum interactive height.
class InteractiveSize {
 public:
  InteractiveSize();
  ~InteractiveSize();
  InteractiveSize(const InteractiveSize&) = delete;
  InteractiveSize& operator=(const InteractiveSize&) = delete;
};

// A combo box with a fixed id and no label, `width` pixels wide, whose closed text `preview` is
// drawn as a label. Its popup is at most 200 points high and scrolls beyond that. When it returns
// true the popup is open: add its rows, then call end_combo. Call combo_preview right after, in
// every frame, with the same text.
bool begin_combo(const char* id, float width);
void end_combo();
void combo_preview(std::string_view preview);

// "{}{}{}" with a number in the middle, as most counted texts of the views read.
std::string counted(std::string_view before, std::size_t number, std::string_view after);

}  // namespace views

}  // namespace orbe
