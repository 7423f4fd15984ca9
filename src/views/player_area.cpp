// The player area: the idle hint, the connecting spinner or the failure notice, in a column
// centred in the central area. Once a connection is older than 2 s it draws nothing and the video
// window covers it.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"
#include "playback/player.h"
#include "text/bidi.h"
#include "ui/controls.h"
#include "ui/item_hooks.h"
#include "ui/style.h"
#include "ui/widgets.h"
#include "views/views.h"

namespace orbe {

namespace {

// One entry of the centred column.
struct Entry {
  enum class Kind { Text, Spinner, Button };
  Kind kind = Kind::Text;
  std::string text;
  float size = 0;  // text size, or the spinner's diameter, in points
  ImU32 colour = 0;
  float gap_before = 0;  // points of space above, on top of the item spacing
};

// The lines of a text wrapped at `wrap_width` pixels in the current font, its own line breaks kept.
std::vector<std::string_view> wrapped_lines(std::string_view text, float wrap_width) {
  std::vector<std::string_view> lines;
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t newline = std::min(text.find('\n', start), text.size());
    const char* begin = text.data() + start;
    const char* end = text.data() + newline;
    if (begin == end) lines.emplace_back();
    while (begin < end) {
      const char* cut = font->CalcWordWrapPosition(size, begin, end, wrap_width);
      if (cut <= begin) cut = begin + 1;
      std::string_view line(begin, static_cast<std::size_t>(cut - begin));
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      lines.push_back(line);
      begin = cut;
      while (begin < end && *begin == ' ') ++begin;
    }
    start = newline + 1;
  }
  return lines;
}

struct Placed {
  ImVec2 size;
  std::vector<std::string_view> lines;  // texts only
  std::vector<float> widths;
};

Placed measure(const Entry& entry, float wrap_width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  Placed placed;
  switch (entry.kind) {
    case Entry::Kind::Spinner:
      placed.size = ImVec2(pt(entry.size), pt(entry.size));
      return placed;
    case Entry::Kind::Button: {
      ImGui::PushFont(nullptr, entry.size);
      const ImVec2 text = ImGui::CalcTextSize(entry.text.c_str());
      ImGui::PopFont();
      placed.size = ImVec2(std::max(text.x + style.FramePadding.x * 2.0f, pt(views::kMinInteractiveWidth)),
                           std::max(text.y + style.FramePadding.y * 2.0f, pt(views::kMinInteractiveHeight)));
      return placed;
    }
    case Entry::Kind::Text:
      break;
  }
  ImGui::PushFont(nullptr, entry.size);
  placed.lines = wrapped_lines(entry.text, wrap_width);
  for (const std::string_view line : placed.lines) {
    placed.widths.push_back(ImGui::CalcTextSize(line.data(), line.data() + line.size()).x);
    placed.size.x = std::max(placed.size.x, placed.widths.back());
  }
  placed.size.y = ImGui::GetTextLineHeight() * static_cast<float>(placed.lines.size());
  ImGui::PopFont();
  return placed;
}

// A text of several lines, each centred in the block; recorded whole, like a label.
void text_block(const Entry& entry, const Placed& placed) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy(placed.size);
  if (ImGui::IsItemVisible()) {
    ImGui::PushFont(nullptr, entry.size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float line_height = ImGui::GetTextLineHeight();
    for (std::size_t i = 0; i < placed.lines.size(); ++i) {
      const std::string_view line = placed.lines[i];
      const ImVec2 at(pos.x + (placed.size.x - placed.widths[i]) * 0.5f, pos.y + line_height * static_cast<float>(i));
      draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, entry.colour, line.data(), line.data() + line.size());
    }
    ImGui::PopFont();
  }
  record_label(entry.text.data(), entry.text.data() + entry.text.size());
}

// Lays the entries out top to bottom, each centred horizontally, the whole column centred
// vertically in the rest of the area. Returns true when the button was clicked.
bool centred_column(const std::vector<Entry>& entries) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 origin = ImGui::GetCursorPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float wrap_width = std::max(avail.x, 1.0f);

  std::vector<Placed> placed;
  float total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    placed.push_back(measure(entries[i], wrap_width));
    total += placed.back().size.y;
    if (i > 0) total += style.ItemSpacing.y + pt(entries[i].gap_before);
  }

  bool clicked = false;
  float y = origin.y + std::max(0.0f, (avail.y - total) * 0.5f);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    if (i > 0) y += style.ItemSpacing.y + pt(entry.gap_before);
    const float x = origin.x + std::max(0.0f, (avail.x - placed[i].size.x) * 0.5f);
    ImGui::SetCursorPos(ImVec2(x, y));
    switch (entry.kind) {
      case Entry::Kind::Spinner:
        spinner();
        break;
      case Entry::Kind::Button:
        ImGui::PushFont(nullptr, entry.size);
        clicked = views::button(entry.text.c_str()) || clicked;
        ImGui::PopFont();
        break;
      case Entry::Kind::Text:
        text_block(entry, placed[i]);
        break;
    }
    y += placed[i].size.y;
  }
  return clicked;
}

}  // namespace

void player_area(PlayerApp& app, FrameRequests& requests) {
  views::InteractiveSize interactive;
  using Kind = Entry::Kind;
  std::vector<Entry> column;

  if (app.player_error) {
    column.push_back({Kind::Text, "⚠  Falha na Reprodução", 24, rgb(250, 90, 90), 0});
    column.push_back({Kind::Text, *app.player_error, 15, rgb(210, 210, 210), 14});
    if (app.playing_item) column.push_back({Kind::Button, "🔄 Tentar Novamente", 15, 0, 20});
    if (centred_column(column) && app.playing_item) requests.retry_request = *app.playing_item;
    return;
  }

  if (!app.player_process) {
    column.push_back({Kind::Text, "📺 Selecione um canal na lista para assistir.", 18, rgb(150, 150, 150), 0});
    column.push_back({Kind::Text,
                      "Dica: Pressione F11 para alternar Tela Cheia. No modo tela cheia, passe o mouse no canto "
                      "superior esquerdo para ver os canais.",
                      13, rgb(110, 110, 110), 10});
    centred_column(column);
    return;
  }

  // Measured as the player monitor measures it, so both agree on when the video takes over.
  const std::optional<float> age = seconds_since_launch(app);
  if (!age) return;
  if (*age > kConnectedAfterSeconds) return;  // the video window shows the picture

  // The name as drawn: in visual order when it is in a right-to-left script.
  const std::string name =
      app.playing_name.empty() ? std::string("Canal") : std::string(text::shown_label(app.playing_name));
  column.push_back({Kind::Spinner, "", kSpinnerSize, 0, 0});
  column.push_back({Kind::Text, "Conectando ao canal: " + name, 17, rgb(255, 255, 255), 14});
  column.push_back({Kind::Text,
                    views::counted("Tentativa ", app.attempt, " de " + std::to_string(kMaxAttempts) + "..."), 14,
                    rgb(140, 190, 255), 6});
  centred_column(column);
}

}  // namespace orbe
