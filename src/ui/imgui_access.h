#pragma once
// What the program needs from Dear ImGui beyond its public interface, as named functions. Their
// one implementation, imgui_access.cpp, is the only file that includes imgui_internal.h; it also
// holds Dear ImGui's item hooks and checks the Dear ImGui version it was written against.
#include <optional>

#include "imgui.h"

namespace orbe {

// The window being built.
bool current_layout_is_horizontal();
const char* current_window_name();
// How tall the content laid out so far is, from the first item's top to the lowest item's bottom.
float current_window_content_height();
// The window's own padding (child windows without a border have none across).
ImVec2 current_window_padding();
// The height of the window's inside, without title bar, menu bar and scroll bars.
float current_window_inner_height();
// Draws the window above every other, whatever its flags say.
void bring_current_window_to_front();
// A value kept in the window's storage while the program runs (never written to disk).
void store_in_current_window(ImGuiID key, float value);

// A window by name, as the last frame that built it left it.
struct WindowInfo {
  ImVec2 min, max;              // screen rectangle
  ImVec2 inner_min, inner_max;  // its inside, without title bar, menu bar and scroll bars
  float scroll_max_y = 0.0f;
  bool active = false;     // built in the last frame
  int display_index = -1;  // place in the drawing order, back to front
};
std::optional<WindowInfo> window_info(const char* name);
// A value the named window keeps in its storage, `fallback` when there is none.
float stored_in_window(const char* name, ImGuiID key, float fallback);
// Scrolls the named window in its next frame.
void set_window_scroll_y(const char* name, float y);
// The vertical scroll of the current window's child `id` as its last frame left it (0 before
// its first frame), and a scroll for the next window begun, taken in at once by that Begin.
float child_scroll_y(const char* id);
void set_next_window_scroll_y(float y);

// Widget ids and states.
ImGuiID hash_text(const char* text, ImGuiID seed = 0);
ImGuiID active_widget_id();
ImGuiID hovered_widget_id_previous_frame();
// Lets go of the widget being held or edited, as if it had never been pressed.
void clear_active_widget();
// Whether a text field is being edited (it holds the keyboard since an earlier frame).
bool text_field_active();
// Ends the edit of the active text field, if any, keeping the text its value holds now. Letting go
// of a field alone is not enough: Dear ImGui keeps the field's edit buffer when it loses the
// focus and writes it back into the value the next time the field is built, which would undo a
// change the program made to that value in between (a cleared search, for one).
void end_text_edit();
bool is_combo_popup_open(ImGuiID combo_id);
// A combo box whose closed text the caller draws between begin_combo_preview and
// end_combo_preview, right after it.
bool begin_combo_drawn_preview(const char* id);
bool begin_combo_preview();
void end_combo_preview();

// The screen rectangle of the last item declared.
ImVec2 last_item_min();
ImVec2 last_item_max();

// An invisible widget over a screen rectangle that the pointer can hover and hold (never reached
// by keyboard navigation); pressing it takes over from widgets of child windows below.
void hold_area(ImVec2 min, ImVec2 max, ImGuiID id, bool* hovered, bool* held);

// Text in [min, max) with "…" at `ellipsis_max_x` when it does not fit; `text_size` as measured.
void render_text_ellipsis(ImDrawList* draw, ImVec2 min, ImVec2 max, float ellipsis_max_x, const char* begin,
                          const char* end, const ImVec2* text_size);
// Where the visible part of a widget label ends (at "##", if any).
const char* visible_label_end(const char* label);

// Whether input arrived that the next frame has not taken in yet.
bool input_events_pending();
// Turns Dear ImGui's item hooks on or off for the current context.
void enable_item_hooks(bool on);

// The width in pixels of a glyph as packed in the font atlas (for tests of the rasterised size).
int packed_glyph_width(ImFontAtlas* atlas, const ImFontGlyph& glyph);

// A font source whose glyphs our own code draws (the colour emoji): Dear ImGui's font-loader
// interface as plain functions. `init` sets src->FontLoaderData, and returning false drops the
// source from the atlas; `load_glyph` fills the glyph (with set_glyph_pixels) or, when
// `out_advance` is given, only its advance.
struct FontSourceFunctions {
  const char* name = nullptr;
  bool (*init)(ImFontConfig* src) = nullptr;
  void (*destroy)(ImFontConfig* src) = nullptr;
  bool (*contains)(ImFontConfig* src, ImWchar c) = nullptr;
  bool (*baked_init)(ImFontConfig* src, ImFontBaked* baked) = nullptr;
  bool (*load_glyph)(ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, ImWchar c, ImFontGlyph* out,
                     float* out_advance) = nullptr;
};
// The loader to set as ImFontConfig::FontLoader for such a source. One set of functions per
// program: the first call's are kept.
const ImFontLoader* font_loader_of(const FontSourceFunctions& functions);
// Puts a glyph's straight-RGBA pixels (w by h) into the atlas and tells the glyph where they
// are; false when the atlas has no room left.
bool set_glyph_pixels(ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, ImFontGlyph* glyph, int w, int h,
                      const unsigned int* rgba);

}  // namespace orbe
