// orbe-catalog: runs the catalogue code on one playlist file, exactly as the program does, and
// prints the outcome as one JSON object.
//
//   orbe-catalog [--summary] FILE [--source-url URL] [--kind channel|movie|series]
//                [--category TEXT] [--search TEXT]
//
// Order: the start state (channel tab, no category, empty search); the load of FILE (with the
// source address when given); select_kind when --kind names another kind than the current one;
// select_category with --category; then --search as the search text and rebuild_filter.
// --summary leaves out "filtered" and "items". The exit status is 0 also when FILE cannot be
// read (the status text says why); 2 for a malformed command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/operations.h"
#include "platform/folders.h"
#include "text/json_text.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// Windows: the arguments come from the wide command line, as UTF-8.
#include <shellapi.h>

#include "platform/text_win32.h"
#endif

namespace orbe {

namespace {

constexpr const char* kUsage =
    "uso: orbe-catalog [--summary] ARQUIVO [--source-url URL] [--kind channel|movie|series] "
    "[--category TEXTO] [--search TEXTO]\n";

struct Options {
  bool summary = false;
  std::optional<std::string> file;
  std::optional<std::string> source_url;
  std::optional<MediaKind> kind;
  std::optional<std::string> category;
  std::optional<std::string> search;
};

std::optional<MediaKind> kind_from_text(std::string_view text) {
  if (text == "channel") return MediaKind::Channel;
  if (text == "movie") return MediaKind::Movie;
  if (text == "series") return MediaKind::Series;
  return std::nullopt;
}

const char* kind_text(MediaKind kind) {
  switch (kind) {
    case MediaKind::Channel:
      return "channel";
    case MediaKind::Movie:
      return "movie";
    case MediaKind::Series:
      return "series";
  }
  return "channel";
}

// Nothing (after a message on standard error) when the command line is malformed.
std::optional<Options> parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--summary") {
      o.summary = true;
      continue;
    }
    if (!o.file) {
      o.file = a;
      continue;
    }
    std::optional<std::string>* value = nullptr;
    std::string kind;
    if (a == "--source-url") {
      value = &o.source_url;
    } else if (a == "--category") {
      value = &o.category;
    } else if (a == "--search") {
      value = &o.search;
    } else if (a != "--kind") {
      std::fprintf(stderr, "orbe-catalog: opção desconhecida: %s\n%s", a.c_str(), kUsage);
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      std::fprintf(stderr, "orbe-catalog: falta o valor de %s\n%s", a.c_str(), kUsage);
      return std::nullopt;
    }
    const std::string& next = args[++i];
    if (value != nullptr) {
      *value = next;
    } else if (auto k = kind_from_text(next)) {
      o.kind = k;
    } else {
      std::fprintf(stderr, "orbe-catalog: tipo desconhecido: %s\n%s", next.c_str(), kUsage);
      return std::nullopt;
    }
  }
  if (!o.file) {
    std::fputs(kUsage, stderr);
    return std::nullopt;
  }
  return o;
}

// JSON written in large pieces straight to standard output.
struct JsonOut {
  std::string buffer;
};

void flush(JsonOut& out) {
  std::fwrite(out.buffer.data(), 1, out.buffer.size(), stdout);
  out.buffer.clear();
}

void raw(JsonOut& out, std::string_view text) {
  out.buffer.append(text);
  if (out.buffer.size() >= (std::size_t{1} << 20)) flush(out);
}

void number(JsonOut& out, std::size_t n) { raw(out, std::to_string(n)); }

void string(JsonOut& out, std::string_view text) {
  append_json_string(out.buffer, text);
  if (out.buffer.size() >= (std::size_t{1} << 20)) flush(out);
}

void write_result(const Catalogue& catalogue, const std::string& status, bool summary) {
  JsonOut out;
  out.buffer.reserve(std::size_t{2} << 20);
  raw(out, "{\"status\": ");
  string(out, status);
  raw(out, ", \"counts\": {\"channel\": ");
  number(out, catalogue.channel_count());
  raw(out, ", \"movie\": ");
  number(out, catalogue.movie_count());
  raw(out, ", \"series\": ");
  number(out, catalogue.series_count());
  raw(out, "}, \"kind\": \"");
  raw(out, kind_text(catalogue.kind()));
  raw(out, "\", \"categories\": [");
  for (std::size_t i = 0; i < catalogue.categories().size(); ++i) {
    raw(out, i ? ", [" : "[");
    string(out, catalogue.categories()[i].text);
    raw(out, ", ");
    number(out, catalogue.categories()[i].count);
    raw(out, "]");
  }
  raw(out, "]");
  if (!summary) {
    raw(out, ", \"filtered\": [");
    for (std::size_t i = 0; i < catalogue.filtered().size(); ++i) {
      if (i) raw(out, ", ");
      number(out, catalogue.filtered()[i]);
    }
    raw(out, "], \"items\": [");
    for (std::size_t i = 0; i < catalogue.items().size(); ++i) {
      const MediaItem& item = catalogue.items()[i];
      raw(out, i ? ", {\"name\": " : "{\"name\": ");
      string(out, item.name());
      raw(out, ", \"group\": ");
      string(out, catalogue.group_of(item));
      raw(out, ", \"category\": ");
      string(out, catalogue.category_of(item));
      raw(out, ", \"url\": ");
      string(out, item.url());
      raw(out, ", \"kind\": \"");
      raw(out, kind_text(item.kind));
      raw(out, "\"}");
    }
    raw(out, "]");
  }
  raw(out, "}\n");
  flush(out);
}

std::vector<std::string> arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) args.push_back(platform::wide_to_utf8(wide[i]));
    LocalFree(wide);
  }
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

}  // namespace

int run_catalog_tool(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const auto options = parse_options(arguments(argc, argv));
  if (!options) return 2;

  // The start state of the program: channel tab, no category, empty search.
  Catalogue catalogue;
  std::string search;
  const ClockSource now = [] { return Clock::now(); };
  const std::string status =
      load_catalogue_file(catalogue, platform::text_to_path(*options->file), options->source_url, search, now);
  if (options->kind && *options->kind != catalogue.kind()) select_kind(catalogue, *options->kind, search);
  if (options->category) select_category(catalogue, *options->category, search);
  if (options->search) {
    search = *options->search;
    rebuild_filter(catalogue, search);
  }
  write_result(catalogue, status, options->summary);

  // The output is out before the catalogue is released (on several threads, which is faster than
  // the system's taking its memory back at the exit); nothing else is destroyed.
  std::fflush(stdout);
  const int exit_status = std::ferror(stdout) ? 1 : 0;
  clear_catalogue(catalogue);
  std::_Exit(exit_status);
}

}  // namespace orbe

int main(int argc, char** argv) { return orbe::run_catalog_tool(argc, argv); }
