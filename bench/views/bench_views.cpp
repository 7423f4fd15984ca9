// CPU time per frame of the real frame code (headless, no GPU) with a long list in the channel
// panel: frames with the pointer moving over the list, frames scrolled to random places, and
// frames while a search is typed and erased one character per frame (each one rebuilds the
// filter over the whole list). Prints one JSON object; times are thread CPU time in ms.
//
//   bench_views [--rows N] [FILE]     (FILE: a playlist to load instead of N made-up rows)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/loader.h"
#include "imgui.h"
#include "support/frame_driver.h"
#include "ui/imgui_access.h"

using namespace orbe;

namespace {

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Stats {
  double mean = 0, median = 0, p99 = 0, max = 0;
};

Stats stats(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  s.median = v[v.size() / 2];
  s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  s.max = v.back();
  return s;
}

void print(const char* name, const Stats& s, bool last = false) {
  std::printf("  \"%s\": {\"mean\": %.3f, \"median\": %.3f, \"p99\": %.3f, \"max\": %.3f}%s\n", name, s.mean, s.median,
              s.p99, s.max, last ? "" : ",");
}

// The name of the list's scroll window, as its rows recorded it.
std::optional<std::string> list_window(const FrameDriver& driver) {
  for (const auto& item : driver.items())
    if (item.window.rfind("##channel_panel/##item_list", 0) == 0) return item.window;
  return std::nullopt;
}

template <class Step>
std::vector<double> timed_frames(FrameDriver& driver, PlayerApp& app, int count, Step&& step) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    step(i);
    const double t = thread_cpu_ms();
    driver.frame(app);
    times.push_back(thread_cpu_ms() - t);
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t rows = 1'000'000;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rows" && i + 1 < argc) {
      rows = static_cast<std::size_t>(std::atoll(argv[++i]));
    } else {
      file = argv[i];
    }
  }

  FrameDriver driver;
  PlayerApp app;
  // Made-up rows: names and categories like a big service's, all of one kind.
  std::vector<std::string> names;
  std::vector<std::string> categories;
  if (file != nullptr) {
    load_playlist_file(app, file);
  } else {
    const char* genres[] = {"Esportes", "Notícias",   "Filmes e Séries", "Infantil",       "Documentários",
                            "Música",   "Variedades", "Religiosos",      "Internacionais", "Regionais"};
    for (const char* g : genres) categories.emplace_back(g);
    names.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i)
      names.push_back("Canal " + std::to_string(i) + " " + categories[i % categories.size()] + " HD");
    std::vector<PlaylistRecord> records;
    records.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i)
      records.push_back({names[i], "Canais | " + categories[(i / 7) % categories.size()], "http://127.0.0.1:9/x"});
    load_playlist_records(app, records);
  }
  driver.frames(app, 3);
  const std::size_t listed = app.catalogue.filtered().size();

  // The pointer sweeps up and down over the list.
  const auto hover = timed_frames(
      driver, app, 600, [&](int i) { driver.move_mouse(ImVec2(150.0f, 140.0f + static_cast<float>((i * 7) % 500))); });

  // Jumps to random places of the list.
  std::mt19937 random(7);
  const auto scroll = timed_frames(driver, app, 600, [&](int) {
    if (const auto list = list_window(driver))
      if (const auto facts = window_info(list->c_str()))
        set_window_scroll_y(list->c_str(), static_cast<float>(random() % 1000000) / 1e6f * facts->scroll_max_y);
  });

  // Typing a search, one character per frame, then erasing it.
  const RecordedItem* field = driver.find("Buscar canal, filme ou série... (Ctrl+F)");
  if (field != nullptr)
    driver.click_at(app, ImVec2((field->min.x + field->max.x) / 2, (field->min.y + field->max.y) / 2));
  const std::string query = "canal 1234";
  const auto typing = timed_frames(driver, app, static_cast<int>(query.size()),
                                   [&](int i) { driver.type(query.substr(static_cast<std::size_t>(i), 1)); });
  const std::size_t found = app.catalogue.filtered().size();
  const auto erasing = timed_frames(driver, app, static_cast<int>(query.size()) * 2,
                                    [&](int i) { driver.key(ImGuiKey_Backspace, i % 2 == 0); });

  std::printf("{\n  \"items\": %zu,\n  \"listed\": %zu,\n  \"query\": \"%s\",\n  \"found_by_search\": %zu,\n",
              app.catalogue.items().size(), listed, query.c_str(), found);
  print("frame_pointer_over_list_ms", stats(hover));
  print("frame_scrolled_ms", stats(scroll));
  print("frame_typing_search_ms", stats(typing));
  print("frame_erasing_search_ms", stats(erasing), true);
  std::printf("}\n");
  return 0;
}
