// Times the shaping of right-to-left names on one playlist file: the load, then what the rows
// pay when they are first drawn (one screen of rows, and every item of the list), and again once
// the visual forms are kept. Prints one JSON object.
//
//   bench_bidi FILE
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "catalogue/catalogue.h"
#include "catalogue/visual_names.h"
#include "state/app.h"

using namespace orbe;

namespace {

using Ms = std::chrono::duration<double, std::milli>;

template <class Fn>
double time_ms(Fn&& fn) {
  const auto t = std::chrono::steady_clock::now();
  fn();
  return Ms(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("uso: bench_bidi ARQUIVO\n", stderr);
    return 2;
  }
  const std::filesystem::path file = argv[1];
  PlayerApp app;
  const double load_ms = time_ms([&] { load_playlist_file(app, file); });
  const std::size_t marked = app.catalogue.visual().items.size();
  std::size_t bytes = 0;
  auto draw = [&](std::size_t count) {
    for (std::size_t i = 0; i < count && i < app.catalogue.items().size(); ++i)
      bytes += shown_name(app.catalogue, i).size();
  };
  const std::size_t screen = 40;
  const double screen_ms = time_ms([&] { draw(screen); });
  const double all_ms = time_ms([&] { draw(app.catalogue.items().size()); });
  const double again_ms = time_ms([&] { draw(app.catalogue.items().size()); });
  std::printf(
      "{\"file\": \"%s\", \"items\": %zu, \"right_to_left_names\": %zu, \"load_ms\": %.1f, "
      "\"first_screen_of_%zu_rows_ms\": %.3f, \"every_name_first_time_ms\": %.1f, \"per_name_us\": %.2f, "
      "\"every_name_kept_ms\": %.1f, \"bytes\": %zu}\n",
      file.filename().string().c_str(), app.catalogue.items().size(), marked, load_ms, screen, screen_ms, all_ms,
      marked ? (all_ms + screen_ms) * 1000.0 / static_cast<double>(marked) : 0.0, again_ms, bytes);
  return 0;
}
