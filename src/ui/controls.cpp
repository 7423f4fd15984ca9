/*
 * Submits widgets to Dear ImGui for layout, input and fill, and paints the text itself where it
 * may need an ellipsis or its own colour. Button and combo colours are pushed before the widget is
 * submitted, so they come from the state the previous frame left. Texts painted here are passed to
 * record_label. begin_combo leaves the open state in g_combo_open for combo_preview, so the two
 * run as a pair, with end_combo between them when the popup is open.
 */
#include "ui/controls.h"

#include <algorithm>
#include <cfloat>

#include "imgui_stdlib.h"
#include "ui/imgui_access.h"
#include "ui/item_hooks.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace orbe {

namespace views {

namespace {

constexpr ImU32 kPlainButtonText = rgb(180, 180, 180);
constexpr ImU32 kHoveredText = rgb(240, 240, 240);
constexpr ImU32 kPressedText = rgb(255, 255, 255);
constexpr ImU32 kSelectedText = rgb(192, 222, 255);
constexpr ImU32 kOpenComboFill = rgb(45, 45, 45);
constexpr ImU32 kOpenComboText = rgb(210, 210, 210);
constexpr ImU32 kWidgetFill = rgb(60, 60, 60);
constexpr ImU32 kHoveredFill = rgb(70, 70, 70);
constexpr ImU32 kHoveredOutline = rgb(150, 150, 150);
constexpr float kWidgetRounding = 2.0f;
constexpr float kHoveredRounding = 3.0f;

// Whether the last combo begun was open, for the colour of its closed text.
bool g_combo_open = false;

// The text colour of a widget by the state it had when the previous frame ended.
ImU32 widget_text_colour(ImGuiID id) {
  // Pressed is tested first, since a pressed widget is normally hovered too and would otherwise
  // get the hover colour.
  if (active_widget_id() == id) return kPressedText;
  if (hovered_widget_id_previous_frame() == id) return kHoveredText;
  return kPlainButtonText;
}

}  // namespace

// Dear ImGui gets only `id`, and the text is painted over the result. Any part of `id` before "##"
// would be drawn too, so an id that should not show starts with "##".
bool selectable_label(const char* id, std::string_view text, bool selected, float width, float height,
                      ImGuiSelectableFlags flags) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const ImVec2 text_size = ImGui::CalcTextSize(begin, end, false);
  const float fit = text_size.x + style.FramePadding.x * 2.0f;
  // With a text 80 pixels wide and a padding of 4, `fit` is 88: a width of 50 gives 50 and cuts
  // the text, and kFillWidth gives 300 when 300 are left but 88 when only 60 are.
  ImVec2 size(fit, height > 0.0f ? height : text_size.y + style.FramePadding.y * 2.0f);
  if (width > 0.0f) size.x = width;
  if (width < 0.0f) size.x = std::max(fit, ImGui::GetContentRegionAvail().x);

  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // A selected label keeps the selection fill under the pointer and while pressed: the current
  // tab, the highlighted row and the current combo entry never turn grey.
  if (selected) {
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ImGui::GetColorU32(ImGuiCol_Header));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, ImGui::GetColorU32(ImGuiCol_Header));
  }
  const bool clicked = ImGui::Selectable(id, selected, flags, size);
  if (selected) ImGui::PopStyleColor(2);
  if (ImGui::IsItemVisible()) {
    const ImU32 colour = selected                 ? kSelectedText
                         : ImGui::IsItemHovered() ? kHoveredText
                                                  : ImGui::GetColorU32(ImGuiCol_Text);
    const ImVec2 text_min(pos.x + style.FramePadding.x, pos.y + (size.y - text_size.y) * 0.5f);
    const ImVec2 text_max(pos.x + size.x - style.FramePadding.x, pos.y + size.y);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    render_text_ellipsis(ImGui::GetWindowDrawList(), text_min, text_max, text_max.x, begin, end, &text_size);
    ImGui::PopStyleColor();
  }
  // Outside the visibility test, so a label scrolled out of view is passed on as well.
  record_label(begin, end);
  return clicked;
}

namespace {

// A hovered or pressed button is outlined, 1 point wide, around its fill: the shape grows by 1.
// Its corners are rounder while hovered; both follow the state of the previous frame, which is
// what the fill is drawn with too.
struct ButtonLook {
  // The id must equal the one the button computes from the same text, so the look is built in the
  // same id scope, just before the button.
  explicit ButtonLook(const char* text) : id(ImGui::GetID(text)) {
    ImGui::PushStyleColor(ImGuiCol_Text, widget_text_colour(id));
    lively = active_widget_id() == id || hovered_widget_id_previous_frame() == id;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, pt(lively ? kHoveredRounding : kWidgetRounding));
  }
  ~ButtonLook() {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    // Runs after the button and reads the last item, so no other item may be submitted while the
    // look lives. The active id is read afresh, so the outline can show a press one frame before
    // the text does.
    if (!lively || !ImGui::IsItemVisible()) return;
    const float grow = pt(1.0f);
    const ImU32 outline = active_widget_id() == id ? kPressedText : kHoveredOutline;
    ImGui::GetWindowDrawList()->AddRect(last_item_min() - ImVec2(grow, grow), last_item_max() + ImVec2(grow, grow),
                                        outline, pt(kHoveredRounding) + grow, 0, grow);
  }
  ButtonLook(const ButtonLook&) = delete;
  ButtonLook& operator=(const ButtonLook&) = delete;
  ImGuiID id;
  bool lively = false;
};

}  // namespace

float button_width(const char* text) {
  const ImGuiStyle& style = ImGui::GetStyle();
  return std::max(ImGui::CalcTextSize(text, nullptr, true).x + style.FramePadding.x * 2.0f, pt(kMinInteractiveWidth));
}

bool button(const char* text, float max_width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 text_size = ImGui::CalcTextSize(text, nullptr, true);
  ImVec2 size(button_width(text), std::max(text_size.y + style.FramePadding.y * 2.0f, pt(kMinInteractiveHeight)));
  // A max_width of 0 means no limit. A 120 pixel button limited to 90 becomes 90; limited to 20,
  // it stops at the minimum width.
  const bool cut = max_width > 0.0f && size.x > max_width;
  if (cut) size.x = std::max(max_width, pt(kMinInteractiveWidth));
  ButtonLook look(text);
  if (!cut) return ImGui::Button(text, size);
  // Dear ImGui would clip the text at the frame; it is drawn cut with an ellipsis instead.
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  // The label still supplies the id and the click area but is invisible; the look's text colour
  // was saved first, since this push replaces it.
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
  const bool clicked = ImGui::Button(text, size);
  ImGui::PopStyleColor();
  if (ImGui::IsItemVisible()) {
    const char* end = visible_label_end(text);
    const ImVec2 min = last_item_min() + style.FramePadding;
    const ImVec2 max = last_item_max() - style.FramePadding;
    const ImVec2 centred(min.x, (min.y + max.y - text_size.y) * 0.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    render_text_ellipsis(ImGui::GetWindowDrawList(), centred, ImVec2(max.x, centred.y + text_size.y), max.x, text, end,
                         &text_size);
    ImGui::PopStyleColor();
  }
  return clicked;
}

bool small_button(const char* text) {
  // The look needs a name: an unnamed temporary would pop its style before the button is drawn.
  ButtonLook look(text);
  return ImGui::SmallButton(text);
}

float text_width(std::string_view text, float size_points) {
  ImGui::PushFont(nullptr, size_points);
  const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
  ImGui::PopFont();
  return width;
}

void clipped_label(std::string_view text, float size_points, ImU32 colour, float max_width) {
  ImGui::PushFont(nullptr, size_points);
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const ImVec2 size = ImGui::CalcTextSize(begin, end);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // A text of 120 pixels with a max_width of 80 takes 80 in the layout; a negative max_width
  // counts as 0.
  const float width = std::min(size.x, std::max(0.0f, max_width));
  ImGui::Dummy(ImVec2(width, size.y));
  if (ImGui::IsItemVisible()) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    render_text_ellipsis(ImGui::GetWindowDrawList(), pos, ImVec2(pos.x + width, pos.y + size.y), pos.x + width, begin,
                         end, &size);
    ImGui::PopStyleColor();
  }
  ImGui::PopFont();
  record_label(begin, end);
}

bool text_field(const char* id, const char* hint, std::string& value, float width, ImGuiInputTextFlags flags) {
  // -FLT_MIN stretches the field to the right edge; 0 would make Dear ImGui use its default width.
  ImGui::SetNextItemWidth(width > 0.0f ? width : -FLT_MIN);
  const bool changed = ImGui::InputTextWithHint(id, hint, &value, flags);
  if (hint != nullptr && hint[0] != '\0') record_label(hint, nullptr);
  return changed;
}

InteractiveSize::InteractiveSize() {
  const ImGuiStyle& style = ImGui::GetStyle();
  // Padding is raised, never lowered: for a 14 pixel font and a minimum of 18, a padding of 1
  // becomes 2 and one of 3 stays.
  const float padding_y = std::max(style.FramePadding.y, (pt(kMinInteractiveHeight) - ImGui::GetFontSize()) * 0.5f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, padding_y));
}

InteractiveSize::~InteractiveSize() { ImGui::PopStyleVar(); }

bool begin_combo(const char* id, float width) {
  const ImGuiID combo_id = ImGui::GetID(id);
  // Read before BeginCombo, which opens the popup on a click, so the open colours start one frame
  // after it.
  g_combo_open = is_combo_popup_open(combo_id);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, g_combo_open ? kOpenComboFill : kWidgetFill);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, g_combo_open ? kOpenComboFill : kHoveredFill);
  ImGui::SetNextItemWidth(width);
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, pt(200)));
  const bool open = begin_combo_drawn_preview(id);
  // Popped before the caller adds rows, so framed widgets inside the popup keep the normal fills.
  ImGui::PopStyleColor(2);
  // The open popup's shadow, in the popup's own draw list.
  if (open) {
    // While the popup is open it is the current window, so this is its position, not the parent's.
    const ImVec2 pos = ImGui::GetWindowPos();
    soft_shadow(ImGui::GetWindowDrawList(), pos, pos + ImGui::GetWindowSize(), ImVec2(6, 10), 8, 96);
  }
  return open;
}

void end_combo() { ImGui::EndCombo(); }

void combo_preview(std::string_view preview) {
  // The closed text is drawn by us, clipped to the combo's frame, so it is recorded like a label.
  const bool hovered = ImGui::IsItemHovered();
  // Both states belong to the last item, which must still be the combo: no other widget may come
  // between.
  const bool pressed = ImGui::IsItemActive();
  // A hovered or pressed closed combo is outlined like a button, grown by 1.
  if ((hovered || pressed) && !g_combo_open) {
    const float grow = pt(1.0f);
    ImGui::GetWindowDrawList()->AddRect(last_item_min() - ImVec2(grow, grow), last_item_max() + ImVec2(grow, grow),
                                        pressed ? kPressedText : kHoveredOutline, pt(kWidgetRounding) + grow, 0, grow);
  }
  // A clipped combo has no preview to draw; then nothing is recorded and end_combo_preview must
  // not run.
  if (!begin_combo_preview()) return;
  const ImU32 colour = g_combo_open ? kOpenComboText : hovered ? kHoveredText : kPlainButtonText;
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(preview.data(), preview.data() + preview.size());
  ImGui::PopStyleColor();
  record_label(preview.data(), preview.data() + preview.size());
  end_combo_preview();
}

std::string counted(std::string_view before, std::size_t number, std::string_view after) {
  std::string out;
  const std::string digits = std::to_string(number);
  out.reserve(before.size() + digits.size() + after.size());
  out.append(before).append(digits).append(after);
  return out;
}

}  // namespace views

}  // namespace orbe
