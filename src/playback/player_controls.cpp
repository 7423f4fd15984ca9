// The client of mpv's JSON IPC: one JSON object per line each way. We observe the few properties
// the keys need and set them with absolute values; mpv answers each request with its request_id
// and reports every change of an observed property as a "property-change" event.
#include "playback/player_controls.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "playback/json_value.h"

namespace orbe {

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

// A line longer than this is no reply of the player's: the connection is given up.
constexpr std::size_t kMaxPending = 4 * 1024 * 1024;

// Each name needs its branch in take_event, which tells reports apart by name. The position plus
// one serves as the observe id when pump_player_control subscribes.
constexpr const char* kObserved[] = {"pause", "volume", "mute", "seekable", "track-list"};

// Only appends to the outbox; nothing leaves until flush runs. The newline ends the message, so
// the JSON itself must not contain a raw one.
void queue_line(ControlConnection& c, const std::string& json) {
  c.outbox += json;
  c.outbox.push_back('\n');
}

// Queues {"command": <command>, "request_id": N} and returns N.
std::uint64_t queue_command(ControlConnection& c, const std::string& command) {
  // Numbers are not reused when a connection is dropped and made again, so each pending change can
  // be matched to its own reply.
  const std::uint64_t id = c.next_request++;
  queue_line(c, "{\"command\":" + command + ",\"request_id\":" + std::to_string(id) + "}");
  return id;
}

// `json_value` goes in as it is and must already be JSON text, such as true, 55 or "no" with its
// quotes. Only the name is quoted here. The returned id belongs in the PendingChange, or the reply
// cannot be matched.
std::uint64_t set_property(ControlConnection& c, std::string_view name, const std::string& json_value) {
  return queue_command(c, "[\"set_property\"," + json_quote(name) + "," + json_value + "]");
}

void show_text(ControlConnection& c, const std::string& text) {
  // The array form expands no "${...}" in the text: a track title is shown as it is.
  queue_command(c, "[\"show-text\"," + json_quote(text) + "]");
}

// Returns the connection to its unconnected state but keeps its address, so pump_player_control
// can try again after `retry`. The volume and mute kept in PlayerControls are not touched.
void drop_stream(ControlConnection& c, TimePoint now, std::chrono::milliseconds retry) {
  if (c.stream) platform::close_local_stream(*c.stream);
  c.stream.reset();
  c.inbox.clear();
  c.outbox.clear();
  // A new connection observes everything anew; nothing asked on this one will be answered.
  c.reported = ReportedPlayerState{};
  // A pending value hides the reported one, so one left here would wait for a reply that cannot
  // come and mask the new connection's reports.
  c.pause.reset();
  c.volume.reset();
  c.mute.reset();
  c.audio_track.reset();
  c.subtitle_track.reset();
  c.next_try = now + retry;
}

// False means the connection should be given up, which is left to the caller. Having no stream or
// nothing to send counts as success.
bool flush(ControlConnection& c) {
  if (!c.stream || c.outbox.empty()) return true;
  const auto taken = platform::send_some(*c.stream, c.outbox);
  if (!taken) return false;
  // The stream may accept only part of the data; the rest keeps its place and goes out first next
  // time.
  c.outbox.erase(0, *taken);
  // A player that stops reading lets the outbox grow, so the backlog has the same limit as
  // incoming lines.
  return c.outbox.size() <= kMaxPending;
}

// Nothing means the list is not known; an empty vector means it is known and has no track of this
// type. The track keys rely on the difference: they stay silent for the first and say so for the
// second.
std::optional<std::vector<PlayerTrack>> tracks_of(const JsonValue& list, std::string_view type) {
  const JsonArray* entries = list.array();
  if (entries == nullptr) return std::nullopt;
  std::vector<PlayerTrack> tracks;
  for (const JsonValue& entry : *entries) {
    const std::string* kind = entry["type"].text();
    const double* id = entry["id"].number();
    // An entry without a usable id could not be selected later, so it is left out and the others
    // still count.
    if (kind == nullptr || *kind != type || id == nullptr) continue;
    PlayerTrack track;
    track.id = static_cast<std::int64_t>(*id);
    if (const std::string* lang = entry["lang"].text()) track.language = *lang;
    if (const std::string* title = entry["title"].text()) track.title = *title;
    if (const bool* selected = entry["selected"].boolean()) track.selected = *selected;
    tracks.push_back(std::move(track));
  }
  return tracks;
}

// A pending change ends in two steps: the player accepts the request, then a report arrives. A
// report that comes before the reply may still describe the older state, so it leaves the pending
// value in charge and the display does not jump back.
template <typename T>
void settle_on_report(std::optional<PendingChange<T>>& pending) {
  if (pending && pending->answered) pending.reset();
}

void take_event(ControlConnection& c, const JsonValue& message) {
  const std::string* event = message["event"].text();
  const std::string* name = message["name"].text();
  if (event == nullptr || *event != "property-change" || name == nullptr) return;
  const JsonValue& data = message["data"];
  ReportedPlayerState& r = c.reported;
  // A property without data is one the player cannot tell now (nothing playing yet).
  auto boolean = [&]() -> std::optional<bool> {
    if (const bool* b = data.boolean()) return *b;
    return std::nullopt;
  };
  if (*name == "pause") {
    r.pause = boolean();
    settle_on_report(c.pause);
  } else if (*name == "mute") {
    r.mute = boolean();
    settle_on_report(c.mute);
  } else if (*name == "seekable") {
    // Seekable is only read, never set from here, so there is no pending change to settle.
    r.seekable = boolean();
  } else if (*name == "volume") {
    r.volume = data.number() ? std::optional<double>(*data.number()) : std::nullopt;
    settle_on_report(c.volume);
  } else if (*name == "track-list") {
    // One report carries both kinds of track, so both lists are replaced and both pending choices
    // settled together.
    r.audio_tracks = tracks_of(data, "audio");
    r.subtitle_tracks = tracks_of(data, "sub");
    settle_on_report(c.audio_track);
    settle_on_report(c.subtitle_track);
  }
}

template <typename T>
void take_reply_for(std::optional<PendingChange<T>>& pending, std::uint64_t id, bool success) {
  // When a key is pressed again before the reply, the newer request replaces the pending one. If
  // requests 6 and 7 both set pause, the reply to 6 no longer matches and only 7 decides.
  if (!pending || pending->request != id) return;
  if (success)
    pending->answered = true;
  else
    pending.reset();  // refused: what the player reports is what holds
}

void take_line(ControlConnection& c, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto message = parse_json(line);
  if (!message || !message->object()) return;  // not for us to understand; the next line may be
  // Events are sorted out first; what remains is treated as a reply and needs both a request id
  // and an error text.
  if (message->object()->count("event")) {
    take_event(c, *message);
    return;
  }
  const double* id = (*message)["request_id"].number();
  const std::string* error = (*message)["error"].text();
  // Converting a negative double to an unsigned integer is undefined, so such an id is dropped
  // before the cast.
  if (id == nullptr || error == nullptr || *id < 0) return;
  const auto request = static_cast<std::uint64_t>(*id);
  const bool success = *error == "success";
  // The id is offered to every pending change, and the ones it does not belong to ignore it.
  // Replies to observe, seek and show-text requests match none.
  take_reply_for(c.pause, request, success);
  take_reply_for(c.volume, request, success);
  take_reply_for(c.mute, request, success);
  take_reply_for(c.audio_track, request, success);
  take_reply_for(c.subtitle_track, request, success);
}

// Whole lines are taken in; a partial one waits in the inbox for the rest.
void take_lines(ControlConnection& c) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = c.inbox.find('\n', start);
    if (end == std::string::npos) break;
    // The line is a view into the inbox, so the inbox must not change while take_line runs. That
    // is why consumed text is erased once, after the loop. With "a\nb\nc" two lines are taken,
    // start ends at 4 and "c" stays.
    take_line(c, std::string_view(c.inbox).substr(start, end - start));
    start = end + 1;
  }
  c.inbox.erase(0, start);
}

// The value just asked for wins over the last report, so quick key presses build on each other
// instead of repeating the same step from an old value.
template <typename T>
std::optional<T> current(const std::optional<PendingChange<T>>& pending, const std::optional<T>& reported) {
  if (pending) return pending->value;
  return reported;
}

// Nothing means the tracks are unknown; 0 means they are known and none is selected.
std::optional<std::int64_t> selected_id(const std::optional<std::vector<PlayerTrack>>& tracks) {
  if (!tracks) return std::nullopt;
  for (const PlayerTrack& t : *tracks)
    if (t.selected) return t.id;
  return 0;
}

// Gives the Portuguese name for a language code, ignoring case and any region: "pt-BR" is looked
// up as "pt" and gives "Português". The codes mapped to an empty name make track_label fall back
// to the title.
std::string language_name(std::string_view code) {
  std::string lower;
  for (const char ch : code.substr(0, code.find_first_of("-_"))) {
    lower.push_back((ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch);
  }
  static const std::pair<const char*, const char*> kNames[] = {
      {"por", "Português"}, {"pt", "Português"}, {"pob", "Português"}, {"eng", "Inglês"},   {"en", "Inglês"},
      {"spa", "Espanhol"},  {"es", "Espanhol"},  {"fre", "Francês"},   {"fra", "Francês"},  {"fr", "Francês"},
      {"ger", "Alemão"},    {"deu", "Alemão"},   {"de", "Alemão"},     {"ita", "Italiano"}, {"it", "Italiano"},
      {"jpn", "Japonês"},   {"ja", "Japonês"},   {"kor", "Coreano"},   {"ko", "Coreano"},   {"chi", "Chinês"},
      {"zho", "Chinês"},    {"zh", "Chinês"},    {"rus", "Russo"},     {"ru", "Russo"},     {"ara", "Árabe"},
      {"ar", "Árabe"},      {"hin", "Hindi"},    {"hi", "Hindi"},      {"dut", "Holandês"}, {"nld", "Holandês"},
      {"nl", "Holandês"},   {"pol", "Polonês"},  {"pl", "Polonês"},    {"tur", "Turco"},    {"tr", "Turco"},
      {"lat", "Latim"},     {"la", "Latim"},     {"cat", "Catalão"},   {"ca", "Catalão"},   {"gre", "Grego"},
      {"ell", "Grego"},     {"el", "Grego"},     {"heb", "Hebraico"},  {"he", "Hebraico"},  {"swe", "Sueco"},
      {"sv", "Sueco"},      {"und", ""},         {"mul", ""},          {"zxx", ""},
  };
  for (const auto& [from, to] : kNames)
    if (lower == from) return to;
  // An unlisted code is shown as it came, with its original case and region.
  return std::string(code);
}

// "{label} ({position}/{count})" for the track `id` among `tracks`.
std::string numbered(const std::vector<PlayerTrack>& tracks, std::int64_t id) {
  for (std::size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].id == id)
      return track_label(tracks[i]) + " (" + std::to_string(i + 1) + "/" + std::to_string(tracks.size()) + ")";
  // The track is not in the list, so there is no position to show.
  return "Faixa " + std::to_string(id);
}

// The id after `id` in list order; after the last (or from an unknown one) the first, or none
// (0) when `with_none` and the last was current.
std::int64_t next_track(const std::vector<PlayerTrack>& tracks, std::int64_t id, bool with_none) {
  // `tracks` must not be empty, since front() is used. With ids 1 and 2 and `with_none`, repeated
  // calls go 1, 2, 0 and back to 1: 0 is not in the list, so the last line returns the first
  // track. Without `with_none`, 2 leads straight to 1.
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].id != id) continue;
    if (i + 1 < tracks.size()) return tracks[i + 1].id;
    return with_none ? 0 : tracks.front().id;
  }
  return tracks.front().id;
}

std::string volume_message(const ControlConnection& c, int volume) {
  const auto muted = current(c.mute, c.reported.mute);
  return "Volume " + std::to_string(volume) + "%" + (muted.value_or(false) ? " (mudo)" : "");
}

// The player reports a fractional volume while the keys work in whole steps, so it is rounded:
// 54.6 counts as 55.
std::optional<int> current_volume(const ControlConnection& c) {
  if (c.volume) return c.volume->value;
  if (c.reported.volume) return static_cast<int>(std::lround(*c.reported.volume));
  return std::nullopt;
}

// Carries out one key against the connection and returns the text for the user. Nothing is
// returned when the needed state is not known yet or the key does not apply, and then nothing has
// been queued. Requests are only queued; run_player_command sends them.
std::optional<std::string> run(PlayerControls& controls, ControlConnection& c, PlayerCommand command) {
  switch (command) {
    case PlayerCommand::TogglePause: {
      const auto paused = current(c.pause, c.reported.pause);
      if (!paused) return std::nullopt;
      // The target is an absolute value worked out from the pending state first, so two quick
      // presses ask for pause and then for resume.
      const bool want = !*paused;
      c.pause = PendingChange<bool>{want, set_property(c, "pause", want ? "true" : "false"), false};
      std::string message = want ? "⏸ Pausado" : "▶ Retomado";
      show_text(c, message);
      return message;
    }
    case PlayerCommand::SeekBackward:
    case PlayerCommand::SeekForward: {
      // A live stream cannot seek; the player tells us which kind this is.
      if (c.reported.seekable != true) return std::nullopt;
      const bool forward = command == PlayerCommand::SeekForward;
      // Seeking is relative, so each press queues its own step and no pending change is kept.
      const int seconds = forward ? kSeekSeconds : -kSeekSeconds;
      // mpv's own seek bar and time show where it landed.
      queue_command(c, "{\"name\":\"seek\",\"target\":" + std::to_string(seconds) +
                           ",\"flags\":\"relative\",\"_flags\":[\"osd-msg-bar\"]}");
      return std::string(forward ? "⏩ +" : "⏪ −") + std::to_string(kSeekSeconds) + " s";
    }
    case PlayerCommand::VolumeDown:
    case PlayerCommand::VolumeUp: {
      const auto volume = current_volume(c);
      if (!volume) return std::nullopt;
      const int step = command == PlayerCommand::VolumeUp ? kVolumeStep : -kVolumeStep;
      const int want = std::clamp(*volume + step, 0, kMaxVolume);
      // At either end of the range the clamped value equals the current one and no request is
      // made, but the message still appears so the key gets an answer.
      if (want != *volume) c.volume = PendingChange<int>{want, set_property(c, "volume", std::to_string(want)), false};
      // Kept outside the connection so begin_player_control can start the next player with the
      // same volume.
      controls.volume = want;
      std::string message = volume_message(c, want);
      show_text(c, message);
      return message;
    }
    case PlayerCommand::ToggleMute: {
      const auto muted = current(c.mute, c.reported.mute);
      if (!muted) return std::nullopt;
      const bool want = !*muted;
      c.mute = PendingChange<bool>{want, set_property(c, "mute", want ? "true" : "false"), false};
      // Like the volume, this outlives the connection and is passed to the next player.
      controls.mute = want;
      std::string message = "Mudo";
      if (!want) {
        // Sound is back, so the level now heard is named if it is known.
        const auto volume = current_volume(c);
        message = volume ? "Volume " + std::to_string(*volume) + "%" : "Som ativado";
      }
      show_text(c, message);
      return message;
    }
    case PlayerCommand::NextAudioTrack:
    case PlayerCommand::NextSubtitleTrack: {
      const bool audio = command == PlayerCommand::NextAudioTrack;
      const auto& tracks = audio ? c.reported.audio_tracks : c.reported.subtitle_tracks;
      if (!tracks) return std::nullopt;  // the player has not listed its tracks yet
      auto& pending = audio ? c.audio_track : c.subtitle_track;
      const std::string heading = audio ? "Áudio: " : "Legendas: ";
      std::string message;
      if (tracks->empty()) {
        message = heading + "nenhuma faixa";
      } else {
        // With no track selected the current id is 0. next_track does not find it among ordinary
        // ids and starts with the first.
        const std::int64_t now_id = pending ? pending->value : selected_id(tracks).value_or(0);
        // Audio goes round its tracks; subtitles also pass through "off".
        const std::int64_t want = next_track(*tracks, now_id, !audio);
        // Switching a track off is written as the JSON string "no", not as the number 0.
        const std::string value = want == 0 ? std::string("\"no\"") : std::to_string(want);
        pending = PendingChange<std::int64_t>{want, set_property(c, audio ? "aid" : "sid", value), false};
        message = heading + (want == 0 ? std::string("desligadas") : numbered(*tracks, want));
      }
      show_text(c, message);
      return message;
    }
  }
  // Every case above returns, so only a value outside the enumeration gets here.
  return std::nullopt;
}

}  // namespace

// Language and title are joined when they differ: "por" with "Dublado" gives "Português –
// Dublado". A title that only repeats the language name is dropped, and with neither the id is
// used, as in "Faixa 3".
std::string track_label(const PlayerTrack& track) {
  const std::string language = language_name(track.language);
  if (!language.empty() && !track.title.empty() && track.title != language) return language + " – " + track.title;
  if (!language.empty()) return language;
  if (!track.title.empty()) return track.title;
  return "Faixa " + std::to_string(track.id);
}

// Call this before starting the player and pass it the returned options. No connection is made
// here, since nothing listens at the address yet; pump_player_control connects later. Without an
// address the player still gets its volume and mute, but the keys have no effect.
std::vector<std::string> begin_player_control(PlayerControls& controls) {
  end_player_control(controls);
  controls.feedback.reset();
  std::vector<std::string> options;
  // The launch counter goes into the address request, so each launch asks with a new number.
  if (auto address = platform::private_stream_address("orbe-mpv", ++controls.launches)) {
    // A file left by an earlier process of the same id would keep mpv from listening there.
    platform::remove_stream_address(*address);
    ControlConnection connection;
    connection.address = *address;
    controls.connection = std::move(connection);
    options.push_back("--input-ipc-server=" + *address);
  }
  // Passed only once a key has set them; otherwise the player uses its own defaults.
  if (controls.volume) options.push_back("--volume=" + std::to_string(*controls.volume));
  if (controls.mute) options.push_back(std::string("--mute=") + (*controls.mute ? "yes" : "no"));
  return options;
}

// May be called repeatedly: without a connection it does nothing. The stream is closed before its
// address is removed, and pending changes and reports go with the connection.
void end_player_control(PlayerControls& controls) {
  if (!controls.connection) return;
  if (controls.connection->stream) platform::close_local_stream(*controls.connection->stream);
  platform::remove_stream_address(controls.connection->address);
  controls.connection.reset();
}

// One step per frame: connect if needed, send what is queued, then take in what has arrived. Keys
// pressed between frames go out at once through run_player_command; whatever the stream did not
// accept follows here.
void pump_player_control(PlayerControls& controls, TimePoint now) {
  if (!controls.connection) return;
  ControlConnection& c = *controls.connection;
  if (!c.stream) {
    // The player needs time to open its end, so failed attempts are spaced by the retry interval
    // instead of being made every frame.
    if (c.next_try && now < *c.next_try) return;
    c.stream = platform::connect_local_stream(c.address);
    if (!c.stream) {
      c.next_try = now + controls.timings.retry_connect;
      return;
    }
    c.next_try.reset();
    // Subscriptions belong to a connection, so they are queued again after each connect. Until the
    // first reports arrive, the state is unknown and most keys do nothing.
    for (std::size_t i = 0; i < std::size(kObserved); ++i)
      queue_command(c, "[\"observe_property\"," + std::to_string(i + 1) + "," + json_quote(kObserved[i]) + "]");
    // Counts as a send so that player_control_follow_up keeps frames coming for the first reports.
    c.last_sent = now;
  }
  if (!flush(c)) {
    drop_stream(c, now, controls.timings.retry_connect);
    return;
  }
  const bool open = platform::receive_available(*c.stream, c.inbox);
  take_lines(c);
  // After take_lines the inbox holds only an unfinished line, so the limit applies to that line
  // and not to the total received.
  if (!open || c.inbox.size() > kMaxPending) drop_stream(c, now, controls.timings.retry_connect);
}

// Without an open stream the key is dropped, not saved for later.
std::optional<std::string> run_player_command(PlayerControls& controls, PlayerCommand command, TimePoint now) {
  if (!controls.connection || !controls.connection->stream) return std::nullopt;
  ControlConnection& c = *controls.connection;
  auto message = run(controls, c, command);
  // Nothing was queued, so the last feedback and the follow-up time stay as they were.
  if (!message) return std::nullopt;
  controls.feedback = message;
  c.last_sent = now;
  // Sent at once, without waiting for the next frame. If sending fails the connection is dropped,
  // yet the message is still returned.
  if (!flush(c)) drop_stream(c, now, controls.timings.retry_connect);
  return message;
}

bool player_control_connected(const PlayerControls& controls) {
  return controls.connection && controls.connection->stream;
}

// Replies arrive without any user input, so frames must continue for a while after a send. The
// time runs from the last send, and the exact end of the interval still counts.
bool player_control_follow_up(const PlayerControls& controls, TimePoint now) {
  if (!player_control_connected(controls)) return false;
  const auto& sent = controls.connection->last_sent;
  return sent && now - *sent <= controls.timings.follow_up;
}

}  // namespace orbe
