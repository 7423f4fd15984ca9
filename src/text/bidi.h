#pragma once
// Right-to-left scripts on screen. Dear ImGui draws a text's code points from left to right, one
// glyph each, so a name in Arabic or Hebrew has to be handed over already in visual order, with
// Arabic letters replaced by their joined (contextual) presentation forms. This module does that
// with GNU FriBidi (the Unicode bidirectional algorithm and Arabic joining), once per text: a
// catalogue's categories when it is built, its names the first time they are drawn (the table
// catalogue/visual_names keeps), labels when they change. Texts without right-to-left
// characters are never touched.
#include <cstdint>
#include <string>
#include <string_view>

namespace orbe {

namespace text {

// Whether a UTF-8 text holds a character of a right-to-left script (Hebrew, Arabic, Syriac,
// Thaana, N'Ko and the other right-to-left blocks, their presentation forms) or a right-to-left
// mark, embedding, override or isolate. Fast for texts without any: plain ASCII, Latin, Greek and
// Cyrillic are dismissed by their lead bytes alone.
bool has_right_to_left(std::string_view utf8);

// The text in the order it is drawn from left to right: the bidirectional algorithm over one
// paragraph whose direction is that of its first strong character, mirrored brackets, Arabic
// letters in their joined forms (lam with alef as one ligature). Invalid UTF-8 comes back as it
// was.
std::string visual_order(std::string_view logical);
// The same, appended to `out`.
void append_visual_order(std::string_view logical, std::string& out);

// Tells the shaping which characters the fonts can draw: a joined form that `drawable` refuses
// is replaced by the letter itself (unjoined but legible, rather than a missing glyph). Call once
// at start-up, before any text is shaped; without it every form is taken as drawable.
void set_drawable_forms(bool (*drawable)(char32_t));

// For labels built at run time (the status line, list names, file names): the visual form,
// made once per distinct text and kept in a small table of the GUI thread. The view stays valid
// until the next call.
std::string_view shown_label(std::string_view logical);

}  // namespace text

}  // namespace orbe
