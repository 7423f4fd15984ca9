/*
 * Turns the application state into one line of JSON and appends it to a file whenever it differs
 * from the line before. The text is built by hand in a string: state_summary writes the base
 * object, and widgets_summary adds the recorded widgets when those are wanted. StateReporter keeps
 * the path, the last line and the item recorder between frames, so before_frame has to run ahead
 * of the widgets and after_frame once they have been declared.
 */
#include "shell/state_report.h"

#include <cstdio>
#include <fstream>

#include "imgui.h"
#include "platform/folders.h"
#include "text/json_text.h"

namespace orbe {

namespace {

// Relies on out starting with just the opening brace: at size 1 no comma is written, and at any
// greater size a member already stands before this one.
void field(std::string& out, const char* name) {
  if (out.size() > 1) out.push_back(',');
  append_json_string(out, name);
  out.push_back(':');
}

}  // namespace

std::string state_summary(const PlayerApp& app, const WindowFacts& window) {
  std::string out = "{";
  field(out, "status");
  append_json_string(out, app.status_text);
  field(out, "full_screen");
  out += app.full_screen ? "true" : "false";
  field(out, "full_screen_window");
  out += window.full_screen_window ? "true" : "false";
  field(out, "panel_shown");
  out += app.panel_shown ? "true" : "false";
  field(out, "window");
  out += "[" + std::to_string(window.width) + "," + std::to_string(window.height) + "]";
  field(out, "playlists");
  out += std::to_string(app.playlists.size());
  field(out, "items");
  out += std::to_string(app.catalogue.items().size());
  field(out, "filtered");
  out += std::to_string(app.catalogue.filtered().size());
  field(out, "search");
  append_json_string(out, app.search_text);
  field(out, "selected_item");
  // null means no selection, which keeps 0 usable as a real value.
  out += app.selected_item ? std::to_string(*app.selected_item) : "null";
  field(out, "playing_item");
  out += app.playing_item ? std::to_string(*app.playing_item) : "null";
  field(out, "panel_pinned");
  out += app.panel_pinned ? "true" : "false";
  field(out, "add_name");
  append_json_string(out, app.add_name);
  field(out, "m3u_url");
  append_json_string(out, app.m3u_url);
  field(out, "show_add_window");
  out += app.show_add_window ? "true" : "false";
  field(out, "add_error");
  if (app.add_error)
    append_json_string(out, *app.add_error);
  else
    out += "null";
  field(out, "player");
  out += app.player_process ? "true" : "false";
  field(out, "attempt");
  out += std::to_string(app.attempt);
  field(out, "player_error");
  if (app.player_error)
    append_json_string(out, *app.player_error);
  else
    out += "null";
  field(out, "video_host");
  out += app.video_host ? "true" : "false";
  field(out, "video_shown");
  // The && binds tighter than the ?:, so shown is read only when a video host exists.
  out += app.video_host && app.video_host->shown ? "true" : "false";
  field(out, "host_rect");
  if (app.host_rect)
    out += "[" + std::to_string(app.host_rect->x) + "," + std::to_string(app.host_rect->y) + "," +
           std::to_string(app.host_rect->width) + "," + std::to_string(app.host_rect->height) + "]";
  else
    out += "null";
  // What the running player reported through its control connection (nothing of it is assumed).
  field(out, "controls");
  // A connection that has no stream yet is reported as null, the same as no connection.
  if (const auto& c = app.player_controls.connection; c && c->stream) {
    const ReportedPlayerState& r = c->reported;
    auto optional_bool = [](const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : "null"; };
    // Gives null when the player has not reported its tracks, 0 when it has but none is selected,
    // and otherwise the id of the first selected track.
    auto selected = [](const std::optional<std::vector<PlayerTrack>>& tracks) -> std::string {
      if (!tracks) return "null";
      for (const PlayerTrack& t : *tracks)
        if (t.selected) return std::to_string(t.id);
      return "0";
    };
    // Written without field(), which would put a comma right after this inner brace because out is
    // already longer than one character.
    out += "{\"pause\":" + std::string(optional_bool(r.pause));
    out += ",\"mute\":" + std::string(optional_bool(r.mute));
    // Adding a half before the cast rounds to the nearest whole number: 54.6 becomes 55.1 and then
    // 55, while 54.4 becomes 54.9 and then 54.
    out += ",\"volume\":" + (r.volume ? std::to_string(static_cast<long long>(*r.volume + 0.5)) : std::string("null"));
    out += ",\"seekable\":" + std::string(optional_bool(r.seekable));
    out += ",\"audio_tracks\":" + (r.audio_tracks ? std::to_string(r.audio_tracks->size()) : std::string("null"));
    out += ",\"audio\":" + selected(r.audio_tracks);
    out += ",\"subtitles\":" + selected(r.subtitle_tracks) + "}";
  } else {
    out += "null";
  }
  out += "}";
  return out;
}

std::string widgets_summary(const ItemRecorder& recorder) {
  std::string out = "[";
  for (const RecordedItem& item : recorder.items) {
    if (item.label.empty()) continue;
    if (out.size() > 1) out.push_back(',');
    out.push_back('[');
    append_json_string(out, item.label);
    // Position and size are each cut to whole numbers on their own: an item from x 10.7 to 50.2
    // gives x 10 and width 39.
    for (const float v : {item.min.x, item.min.y, item.max.x - item.min.x, item.max.y - item.min.y})
      out += "," + std::to_string(static_cast<int>(v));
    out.push_back(']');
  }
  out.push_back(']');
  return out;
}

StateReporter::StateReporter() {
  if (auto value = platform::env_text("ORBE_STATE_FILE")) path_ = *value;
  // An unset variable compares unequal to "1", and without a path the recorder is never installed.
  widgets_ = !path_.empty() && platform::env_text("ORBE_STATE_WIDGETS") == "1";
}

// Clearing first keeps the list to a single frame. The recorder is registered by address, so this
// object must stay in place until after_frame unregisters it.
void StateReporter::before_frame() {
  if (!widgets_) return;
  recorder_.items.clear();
  set_item_recorder(&recorder_);
}

void StateReporter::after_frame(const PlayerApp& app, const WindowFacts& window) {
  if (path_.empty()) return;
  std::string line = state_summary(app, window);
  if (widgets_) {
    set_item_recorder(nullptr);
    // Reopens the finished object so that two more members can follow; the brace is put back after
    // the widget list.
    line.pop_back();  // the closing brace
    // Whether a text field has the keyboard, so a test types only once it has.
    line += std::string(",\"text_input\":") + (ImGui::GetIO().WantTextInput ? "true" : "false");
    line += ",\"widgets\":" + widgets_summary(recorder_) + "}";
  }
  // last_ starts empty and a summary never is, so the first frame is always written. With widgets
  // on, a moved widget also counts as a change.
  if (line == last_) return;
  last_ = line;
  // Opened anew for each line, so closing it on return flushes the line to a waiting reader.
  // Binary mode keeps the line end a single \n on Windows too.
  std::ofstream out(platform::text_to_path(path_), std::ios::app | std::ios::binary);
  out << line << '\n';
}

}  // namespace orbe
