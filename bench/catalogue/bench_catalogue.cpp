// Times the catalogue in-process on one playlist file: the load (first and best of several),
// resident memory after the first load and its peak, the first keystroke after a load (which
// builds the tab's search names) and the filter rebuilds the channel panel triggers (the typing
// table of queries, a tab switch, a category switch; best and median). Prints one JSON object.
//
//   bench_catalogue FILE [--repeat N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "catalogue/catalogue.h"
#include "state/app.h"

using namespace orbe;

namespace {

using Ms = std::chrono::duration<double, std::milli>;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

// CPU time of the calling thread (user and system), which the load of other processes on the
// machine changes much less than the wall time.
double thread_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

template <class Fn>
double best_ms(int repeat, Fn&& fn) {
  double best = 1e30;
  for (int i = 0; i < repeat; ++i) {
    const auto t = std::chrono::steady_clock::now();
    fn();
    best = std::min(best, Ms(std::chrono::steady_clock::now() - t).count());
  }
  return best;
}

struct Timing {
  double best = 0;
  double median = 0;
};

template <class Fn>
Timing timing(int repeat, Fn&& fn) {
  std::vector<double> ms;
  for (int i = 0; i < repeat; ++i) {
    const auto t = std::chrono::steady_clock::now();
    fn();
    ms.push_back(Ms(std::chrono::steady_clock::now() - t).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("uso: bench_catalogue ARQUIVO [--repeat N]\n", stderr);
    return 2;
  }
  const std::filesystem::path file = argv[1];
  int repeat = 5;
  if (argc >= 4 && std::string(argv[2]) == "--repeat") repeat = std::max(1, std::atoi(argv[3]));

  PlayerApp app;
  const long rss_before = status_kib("VmRSS");
  auto t = std::chrono::steady_clock::now();
  load_playlist_file(app, file);
  const double first_ms = Ms(std::chrono::steady_clock::now() - t).count();
  const long rss_after = status_kib("VmRSS");
  const long peak = status_kib("VmHWM");
  const std::size_t items = app.catalogue.items().size();
  const double load_ms = best_ms(repeat, [&] { load_playlist_file(app, file); });
  double load_cpu_ms = 1e30;
  for (int i = 0; i < repeat; ++i) {
    const double before = thread_cpu_ms();
    load_playlist_file(app, file);
    load_cpu_ms = std::min(load_cpu_ms, thread_cpu_ms() - before);
  }

  // Filter rebuilds, as the channel panel triggers them, on the largest kind.
  MediaKind largest = MediaKind::Channel;
  if (app.catalogue.movie_count() >= app.catalogue.channel_count() &&
      app.catalogue.movie_count() >= app.catalogue.series_count())
    largest = MediaKind::Movie;
  if (app.catalogue.series_count() > app.catalogue.channel_count() &&
      app.catalogue.series_count() > app.catalogue.movie_count())
    largest = MediaKind::Series;
  select_kind(app, largest);
  std::string biggest_category;
  std::size_t biggest = 0;
  for (const CategoryCount& c : app.catalogue.categories())
    if (c.count > biggest) biggest = c.count, biggest_category = c.text;

  std::printf(
      "{\"file\": \"%s\", \"items\": %zu, \"load_first_ms\": %.1f, \"load_best_ms\": %.1f, \"load_cpu_ms\": %.1f, ",
      file.filename().string().c_str(), items, first_ms, load_ms, load_cpu_ms);
  std::printf("\"rss_before_kib\": %ld, \"rss_after_load_kib\": %ld, \"peak_kib\": %ld, ", rss_before, rss_after, peak);

  // The first keystroke after a load, once: it pays for the tab's search names.
  load_playlist_file(app, file);
  select_kind(app, largest);
  app.search_text = "s";
  auto first = std::chrono::steady_clock::now();
  rebuild_filter(app);
  std::printf("\"first_keystroke_ms\": %.2f, \"rss_after_search_kib\": %ld, ",
              Ms(std::chrono::steady_clock::now() - first).count(), status_kib("VmRSS"));

  // Every query of the typing table, best and median of its rebuilds.
  std::printf("\"searches\": {");
  const char* queries[] = {"s", "a", "se", "seg", "segre", "ç", "é", "xyz", "", "ser", "the", "ção"};
  for (std::size_t q = 0; q < std::size(queries); ++q) {
    const Timing tq = timing(repeat * 2, [&] {
      app.search_text = queries[q];
      rebuild_filter(app);
    });
    std::printf("%s\"%s\": {\"ms\": %.2f, \"median_ms\": %.2f, \"found\": %zu}", q ? ", " : "", queries[q], tq.best,
                tq.median, app.catalogue.filtered().size());
  }
  app.search_text.clear();
  rebuild_filter(app);
  std::printf("}, ");
  const Timing kind = timing(repeat * 2, [&] {
    select_kind(app, MediaKind::Channel);
    select_kind(app, MediaKind::Series);
    select_kind(app, largest);
  });
  const Timing category = timing(repeat * 2, [&] {
    select_category(app, biggest_category);
    select_category(app, "");
  });
  app.search_text = "ser";
  rebuild_filter(app);
  const Timing category_search = timing(repeat * 2, [&] {
    select_category(app, biggest_category);
    select_category(app, "");
  });
  std::printf(
      "\"kind_switch_ms\": %.2f, \"kind_switch_median_ms\": %.2f, \"category_switch_ms\": %.2f, "
      "\"category_switch_median_ms\": %.2f, \"category_switch_with_search_ms\": %.2f, "
      "\"category_switch_with_search_median_ms\": %.2f}\n",
      kind.best / 3, kind.median / 3, category.best / 2, category.median / 2, category_search.best / 2,
      category_search.median / 2);
  std::fflush(stdout);
  std::_Exit(0);
}
