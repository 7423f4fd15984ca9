/*
 * Keeps the pixels-per-point factor and builds the look of the program from it. apply_visual_style
 * writes colours and sizes into the current ImGui context, scaled by the factor as it stands then,
 * so the factor has to be set first and the style applied again after a change. The line helpers
 * instead read the factor at each call.
 */
#include "ui/style.h"

#include <algorithm>
#include <cmath>

namespace orbe {

namespace {
float g_pixels_per_point = 1.0f;
}

// Zero, a negative factor and NaN all fail the comparison and give 1, so that sizes never collapse
// to nothing.
void set_pixels_per_point(float factor) { g_pixels_per_point = factor > 0.0f ? factor : 1.0f; }
float pixels_per_point() { return g_pixels_per_point; }

ImVec4 rgb4(int r, int g, int b, int a) { return ImGui::ColorConvertU32ToFloat4(rgb(r, g, b, a)); }

void apply_visual_style() {
  // From the toolkit's defaults each time, so that a change of display scale applies cleanly.
  ImGuiStyle& s = ImGui::GetStyle();
  s = ImGuiStyle();
  ImGui::StyleColorsDark(&s);
  ImVec4* c = s.Colors;

  const ImVec4 panel = rgb4(27, 27, 27);
  c[ImGuiCol_WindowBg] = panel;
  // Transparent, so that a child window shows the panel behind it.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = panel;
  c[ImGuiCol_MenuBarBg] = panel;
  c[ImGuiCol_TitleBg] = panel;
  c[ImGuiCol_TitleBgActive] = panel;
  c[ImGuiCol_TitleBgCollapsed] = panel;
  c[ImGuiCol_Text] = rgb4(140, 140, 140);
  c[ImGuiCol_TextDisabled] = rgb4(100, 100, 100);
  c[ImGuiCol_FrameBg] = rgb4(10, 10, 10);  // text fields
  c[ImGuiCol_FrameBgHovered] = rgb4(10, 10, 10);
  c[ImGuiCol_FrameBgActive] = rgb4(10, 10, 10);
  c[ImGuiCol_TextSelectedBg] = rgb4(0, 92, 128);
  c[ImGuiCol_Header] = rgb4(0, 92, 128);  // selected labels
  c[ImGuiCol_HeaderHovered] = rgb4(70, 70, 70);
  c[ImGuiCol_HeaderActive] = rgb4(55, 55, 55);
  c[ImGuiCol_Button] = rgb4(60, 60, 60);
  c[ImGuiCol_ButtonHovered] = rgb4(70, 70, 70);
  c[ImGuiCol_ButtonActive] = rgb4(55, 55, 55);
  c[ImGuiCol_CheckMark] = rgb4(192, 222, 255);
  c[ImGuiCol_SliderGrab] = rgb4(60, 60, 60);
  c[ImGuiCol_SliderGrabActive] = rgb4(55, 55, 55);
  c[ImGuiCol_Separator] = rgb4(60, 60, 60);
  c[ImGuiCol_SeparatorHovered] = rgb4(150, 150, 150);
  c[ImGuiCol_SeparatorActive] = rgb4(255, 255, 255);
  c[ImGuiCol_Border] = rgb4(60, 60, 60);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarGrab] = rgb4(60, 60, 60);
  c[ImGuiCol_ScrollbarGrabHovered] = rgb4(70, 70, 70);
  c[ImGuiCol_ScrollbarGrabActive] = rgb4(55, 55, 55);
  c[ImGuiCol_Tab] = rgb4(60, 60, 60);
  c[ImGuiCol_TabHovered] = rgb4(70, 70, 70);
  c[ImGuiCol_TabSelected] = rgb4(0, 92, 128);
  // Hides the grip without turning resizing off.
  c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ResizeGripHovered] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ResizeGripActive] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_NavCursor] = rgb4(90, 170, 255);
  c[ImGuiCol_TextLink] = rgb4(90, 170, 255);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 175.0f / 255.0f);

  s.ItemSpacing = ImVec2(8, 3);
  s.ItemInnerSpacing = ImVec2(8, 3);
  s.FramePadding = ImVec2(4, 1);
  s.WindowPadding = ImVec2(8, 8);
  s.FrameRounding = 2;
  s.GrabRounding = 2;
  s.TabRounding = 2;
  s.ScrollbarRounding = 2;
  s.WindowRounding = 6;
  s.ChildRounding = 0;
  s.PopupRounding = 6;
  s.FrameBorderSize = 0;
  s.WindowBorderSize = 1;
  s.PopupBorderSize = 1;
  s.SeparatorTextBorderSize = 1;
  s.WindowTitleAlign = ImVec2(0.0f, 0.5f);
  s.WindowMinSize = ImVec2(1, 1);  // strips may be as low as their 20-point minimum
  s.FontSizeBase = kTextBody;
  // Multiplies the sizes set above in place and drops fractions, so it has to come after them: at
  // 1.5 the window padding of 8 becomes 12, while the vertical frame padding of 1 stays 1.
  s.ScaleAllSizes(pixels_per_point());
  // ScaleAllSizes leaves fonts alone; this scales them, 18 points to 27 pixels at 1.5.
  s.FontScaleDpi = pixels_per_point();

  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the layout is kept between runs
  io.LogFilename = nullptr;
  io.ConfigInputTextCursorBlink = false;  // a blinking cursor would need frames while idle
}

void text_sized(const char* begin, const char* end, float size_points, ImU32 colour) {
  // The size stays in points, because Dear ImGui applies FontScaleDpi to it; pt() here would scale
  // it twice. The null font keeps the current one.
  ImGui::PushFont(nullptr, size_points);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(begin, end);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

void text_sized(const char* text, float size_points, ImU32 colour) { text_sized(text, nullptr, size_points, colour); }

// A factor of 1.25 gives 1 pixel and 1.5 gives 2; the lower bound keeps the line visible at
// factors that would round to 0.
float line_width() { return std::max(1.0f, std::round(pt(1.0f))); }

void horizontal_line(ImDrawList* draw, float x0, float x1, float top, ImU32 colour) {
  const float y = std::round(top);
  // The width is added to the rounded top, so both edges fall on whole pixels: a top of 10.6 at
  // factor 1.5 fills 11 to 13.
  draw->AddRectFilled(ImVec2(std::round(x0), y), ImVec2(std::round(x1), y + line_width()), colour);
}

void vertical_line(ImDrawList* draw, float left, float y0, float y1, ImU32 colour) {
  const float x = std::round(left);
  draw->AddRectFilled(ImVec2(x, std::round(y0)), ImVec2(x + line_width(), std::round(y1)), colour);
}

TextSize::TextSize(float size_points) { ImGui::PushFont(nullptr, size_points); }
// Pops whatever font is on top, so fonts pushed during the object's life must be popped before it
// ends.
TextSize::~TextSize() { ImGui::PopFont(); }

}  // namespace orbe
