// The one file that reads Dear ImGui's internal state. Everything here is tied to the exact
// Dear ImGui version that tools/setup.sh fetches; a different one must be checked against these
// functions before the number below is changed.
#include "ui/imgui_access.h"

#include "imgui_internal.h"
#include "ui/item_hooks.h"

namespace orbe {

static_assert(IMGUI_VERSION_NUM == 19222,
              "Dear ImGui 1.92.2b (IMGUI_VERSION_NUM 19222) expected: run tools/setup.sh, which fetches the Debian "
              "source package imgui 1.92.2b+ds-1; another version needs src/ui/imgui_access.cpp checked first.");

namespace {
// Works only inside a frame, when a window is current. It also marks that window as written to,
// which is what makes Dear ImGui show its implicit debug window.
ImGuiWindow* current_window() { return ImGui::GetCurrentWindow(); }
}  // namespace

bool current_layout_is_horizontal() { return current_window()->DC.LayoutType == ImGuiLayoutType_Horizontal; }

const char* current_window_name() {
  const ImGuiContext& g = *GImGui;
  // Reads the context directly, so it also works between frames, when there is no current window,
  // and gives "" then.
  return g.CurrentWindow ? g.CurrentWindow->Name : "";
}

float current_window_content_height() {
  const ImGuiWindow* window = current_window();
  // Both positions shift with scrolling, so the difference does not: a start at 100 and a lowest
  // point at 340 give 240.
  return window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
}

ImVec2 current_window_padding() { return current_window()->WindowPadding; }

float current_window_inner_height() { return current_window()->InnerRect.GetHeight(); }

void bring_current_window_to_front() { ImGui::BringWindowToDisplayFront(current_window()); }

void store_in_current_window(ImGuiID key, float value) { current_window()->StateStorage.SetFloat(key, value); }

std::optional<WindowInfo> window_info(const char* name) {
  ImGuiWindow* window = ImGui::FindWindowByName(name);
  // A window once created is still found in frames that do not build it; `active` tells the two
  // cases apart.
  if (window == nullptr) return std::nullopt;
  WindowInfo facts;
  facts.min = window->Pos;
  facts.max = window->Pos + window->Size;
  facts.inner_min = window->InnerRect.Min;
  facts.inner_max = window->InnerRect.Max;
  facts.scroll_max_y = window->ScrollMax.y;
  facts.active = window->Active;
  facts.display_index = ImGui::FindWindowDisplayIndex(window);
  return facts;
}

float stored_in_window(const char* name, ImGuiID key, float fallback) {
  ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window == nullptr ? fallback : window->StateStorage.GetFloat(key, fallback);
}

void set_window_scroll_y(const char* name, float y) {
  if (ImGuiWindow* window = ImGui::FindWindowByName(name)) ImGui::SetScrollY(window, y);
}

float child_scroll_y(const char* id) {
  ImGuiWindow* parent = current_window();
  // The hash uses the parent's current id stack, so the call must come from the window and id
  // scope that build the child.
  const ImGuiID child_id = parent->GetID(id);
  // The name Dear ImGui gives a child window (BeginChildEx).
  const char* name = nullptr;
  // Parent "Main", id "list" and hash 0x1A2B3C4D give "Main/list_1A2B3C4D". The text sits in Dear
  // ImGui's shared temporary buffer, so it is used at once.
  ImFormatStringToTempBuffer(&name, nullptr, "%s/%s_%08X", parent->Name, id, child_id);
  const ImGuiWindow* child = ImGui::FindWindowByName(name);
  return child == nullptr ? 0.0f : child->Scroll.y;
}

void set_next_window_scroll_y(float y) { ImGui::SetNextWindowScroll(ImVec2(-1.0f, y)); }

ImGuiID hash_text(const char* text, ImGuiID seed) { return ImHashStr(text, 0, seed); }

ImGuiID active_widget_id() { return GImGui->ActiveId; }

ImGuiID hovered_widget_id_previous_frame() { return GImGui->HoveredIdPreviousFrame; }

void clear_active_widget() { ImGui::ClearActiveID(); }

bool text_field_active() {
  const ImGuiContext& g = *GImGui;
  // InputTextState keeps the id of the last edited field after editing ends, so it counts only
  // while that field is the active widget.
  return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
}

void end_text_edit() {
  ImGuiContext& g = *GImGui;
  if (!text_field_active()) return;
  const ImGuiID field = g.ActiveId;
  ImGui::ClearActiveID();
  // ClearActiveID keeps the field's buffer for a write-back on its next build; drop it.
  if (g.InputTextDeactivatedState.ID == field) g.InputTextDeactivatedState.ID = 0;
  // The next activation starts from the value, not from this edit's buffer.
  g.InputTextState.ID = 0;
}

bool is_combo_popup_open(ImGuiID combo_id) {
  // BeginCombo derives its popup's id in this same way; with another name or seed an open popup
  // would look closed.
  return ImGui::IsPopupOpen(ImHashStr("##ComboPopup", 0, combo_id), ImGuiPopupFlags_None);
}

bool begin_combo_drawn_preview(const char* id) { return ImGui::BeginCombo(id, nullptr, ImGuiComboFlags_CustomPreview); }

bool begin_combo_preview() { return ImGui::BeginComboPreview(); }

void end_combo_preview() { ImGui::EndComboPreview(); }

ImVec2 last_item_min() { return GImGui->LastItemData.Rect.Min; }
ImVec2 last_item_max() { return GImGui->LastItemData.Rect.Max; }

void hold_area(ImVec2 min, ImVec2 max, ImGuiID id, bool* hovered, bool* held) {
  const ImRect area(min, max);
  // Registers the area without ItemSize, so the layout cursor stays put. FlattenChildren in the
  // next call lets the area react even where a child window covers it.
  ImGui::ItemAdd(area, id, nullptr, ImGuiItemFlags_NoNav);
  ImGui::ButtonBehavior(area, id, hovered, held, ImGuiButtonFlags_FlattenChildren);
}

void render_text_ellipsis(ImDrawList* draw, ImVec2 min, ImVec2 max, float ellipsis_max_x, const char* begin,
                          const char* end, const ImVec2* text_size) {
  ImGui::RenderTextEllipsis(draw, min, max, ellipsis_max_x, begin, end, text_size);
}

const char* visible_label_end(const char* label) { return ImGui::FindRenderedTextEnd(label, nullptr); }

// Dear ImGui can spread quick events over several frames, so some may still be queued after a
// frame has started.
bool input_events_pending() { return !GImGui->InputEventsQueue.empty(); }

void enable_item_hooks(bool on) {
  if (ImGuiContext* ctx = ImGui::GetCurrentContext()) ctx->TestEngineHookItems = on;
}

namespace {
// The loader's callbacks are plain function pointers and cannot capture, so they reach the
// functions through this global.
FontSourceFunctions g_font_source;
}  // namespace

const ImFontLoader* font_loader_of(const FontSourceFunctions& functions) {
  // Built once: the first call's functions are kept, and later calls return the same loader
  // without reading their argument.
  static const ImFontLoader loader = [&functions] {
    g_font_source = functions;
    ImFontLoader l;
    l.Name = functions.name;
    l.FontSrcInit = [](ImFontAtlas*, ImFontConfig* src) { return g_font_source.init(src); };
    l.FontSrcDestroy = [](ImFontAtlas*, ImFontConfig* src) { g_font_source.destroy(src); };
    l.FontSrcContainsGlyph = [](ImFontAtlas*, ImFontConfig* src, ImWchar c) { return g_font_source.contains(src, c); };
    l.FontBakedInit = [](ImFontAtlas*, ImFontConfig* src, ImFontBaked* baked, void*) {
      return g_font_source.baked_init(src, baked);
    };
    l.FontBakedDestroy = [](ImFontAtlas*, ImFontConfig*, ImFontBaked*, void*) {};
    l.FontBakedLoadGlyph = [](ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, void*, ImWchar c,
                              ImFontGlyph* out, float* out_advance) {
      return g_font_source.load_glyph(atlas, src, baked, c, out, out_advance);
    };
    // No per-size storage is asked for, which is why the callbacks ignore their void pointer and
    // the destroy callback is empty.
    l.FontBakedSrcLoaderDataSize = 0;
    return l;
  }();
  return &loader;
}

bool set_glyph_pixels(ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, ImFontGlyph* glyph, int w, int h,
                      const unsigned int* rgba) {
  const ImFontAtlasRectId pack = ImFontAtlasPackAddRect(atlas, w, h);
  if (pack == ImFontAtlasRectId_Invalid) return false;
  // The rectangle is looked up by this id only after packing, since packing may grow and rearrange
  // the atlas. Rows have no gaps: a glyph 20 pixels wide has a pitch of 80 bytes.
  glyph->PackId = pack;
  ImFontAtlasBakedSetFontGlyphBitmap(atlas, baked, src, glyph, ImFontAtlasPackGetRect(atlas, pack),
                                     reinterpret_cast<const unsigned char*>(rgba), ImTextureFormat_RGBA32, w * 4);
  return true;
}

// Needs a glyph that owns a packed rectangle, such as one filled by set_glyph_pixels.
int packed_glyph_width(ImFontAtlas* atlas, const ImFontGlyph& glyph) {
  return ImFontAtlasPackGetRect(atlas, glyph.PackId)->w;
}

}  // namespace orbe

// Dear ImGui's item hooks (compiled in with IMGUI_ENABLE_TEST_ENGINE); they only run while
// ImGuiContext::TestEngineHookItems is set, that is while an item recorder is installed.
// Dear ImGui calls them by their global names.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData*) {
  orbe::record_item_added(id, bb.Min, bb.Max, ctx->CurrentWindow ? ctx->CurrentWindow->Name : "");
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  orbe::record_item_info(id, label, flags);
}

// Dear ImGui refers to this hook and the next function when its test hooks are compiled in, so
// both must exist to link.
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
