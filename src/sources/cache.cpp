#include "sources/cache.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "platform/folders.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "state/user_agent.h"

namespace orbe {

namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();  // one compression round
    v0 ^= m;
  }
};

}  // namespace

std::string run_id() {
  static const std::string id = [] {
    std::random_device device;
    std::mt19937_64 generator{(std::uint64_t{device()} << 32) ^ device() ^
                              static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::ostringstream out;
    out << std::hex << generator();
    return out.str();
  }();
  return id;
}

std::string unique_suffix() {
  static std::atomic<std::uint64_t> counter{0};
  return run_id() + "-" + std::to_string(counter.fetch_add(1));
}

namespace {

// Both runs keep the options of the classic command line in their order; the address, which used
// to come last, is read from the config on standard input instead, so that it never shows in the
// process list. Only http and https are allowed, also after a redirect. The probe prints nothing:
// its response headers go to a file where the final status is read.
std::vector<std::string> probe_arguments(const std::filesystem::path& header_dump) {
  return {"-s",
          "-f",
          "-L",
          "-I",
          "--connect-timeout",
          "7",
          "-A",
          kUserAgent,
          "--proto",
          "=http,https",
          "--proto-redir",
          "=http,https",
          "-o",
          platform::null_device_name(),
          "-D",
          platform::path_to_text(header_dump),
          "--config",
          "-"};
}

std::vector<std::string> download_arguments(const std::filesystem::path& output_file, std::uint64_t max_bytes) {
  return {"-s", "-f", "-L", "--connect-timeout", "20", "-A", kUserAgent, "-o", platform::path_to_text(output_file),
          "--proto", "=http,https", "--proto-redir", "=http,https",
          // curl's own limit refuses an announced length beyond ours; the growing file is
          // watched as well, for bodies that announce none.
          "--max-filesize", std::to_string(max_bytes), "--config", "-"};
}

// curl's exit status when the announced length passes --max-filesize.
constexpr int kCurlFileTooLarge = 63;

struct CurlExit {
  int code = 0;
};
struct CurlNotStarted {
  std::string description;
};

// Why a curl run was ended before it finished.
enum class Stopped { Cancelled, TooBig, Stalled, DiskFull };

std::uint64_t size_of(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

bool disk_too_full(const std::filesystem::path& folder, const FetchLimits& limits) {
  std::error_code ec;
  const auto space = std::filesystem::space(folder, ec);
  return !ec && space.available < limits.min_free_bytes;
}

// Runs curl with the arguments, the address reaching it through its config on standard input, and
// watches it until it ends: the file it writes must keep growing, stay within the size limit and
// leave free space on its disk, and a cancel request ends it. With `report`, the bytes received
// and the rate go to `progress`.
std::variant<CurlExit, CurlNotStarted, Stopped> run_curl(std::vector<std::string> args, const std::string& address,
                                                         const std::filesystem::path& written, FetchProgress* progress,
                                                         bool report, const FetchLimits& limits) {
  platform::SpawnRequest request;
  request.program = platform::program_file_name("curl");
  request.args = std::move(args);
  request.stdin_mode = platform::StdinMode::Data;
  request.stdin_data = url_config(address);
  auto started = platform::spawn_process(request);
  if (auto* error = std::get_if<std::string>(&started)) return CurlNotStarted{*error};
  auto& child = std::get<platform::ChildProcess>(started);

  using WatchClock = std::chrono::steady_clock;
  std::uint64_t last_size = 0;
  WatchClock::time_point last_growth = WatchClock::now();
  std::uint64_t window_bytes = 0;
  WatchClock::time_point window_start = last_growth;
  bool window_done = false;
  for (;;) {
    const auto polled = platform::poll_process(child);
    if (const auto* exited = std::get_if<platform::Exited>(&polled)) {
      platform::release_process(child);
      if (report && progress) progress->received = size_of(written);
      return CurlExit{exited->code};
    }
    if (std::holds_alternative<platform::PollFailed>(polled)) {
      // The child can no longer be watched: count it as a failed run, and do not leave it behind.
      platform::terminate_and_wait(child, limits.terminate_grace);
      return CurlExit{-1};
    }
    std::optional<Stopped> stop;
    const auto now = WatchClock::now();
    const std::uint64_t size = size_of(written);
    if (progress && progress->cancel_requested) {
      stop = Stopped::Cancelled;
    } else if (size > limits.max_bytes) {
      stop = Stopped::TooBig;
    } else if (size != last_size) {
      last_size = size;
      last_growth = now;
      if (report && disk_too_full(written.parent_path(), limits)) stop = Stopped::DiskFull;
    } else if (now - last_growth >= limits.stall_limit) {
      stop = Stopped::Stalled;
    }
    if (stop) {
      platform::terminate_and_wait(child, limits.terminate_grace);
      return *stop;
    }
    if (report && progress) {
      progress->received = size;
      // The rate over the last window; during the first one, the average so far.
      const double seconds = std::chrono::duration<double>(now - window_start).count();
      if (now - window_start >= kRateWindow || (!window_done && seconds > 0)) {
        progress->bytes_per_second = static_cast<std::uint64_t>(static_cast<double>(size - window_bytes) / seconds);
      }
      if (now - window_start >= kRateWindow) {
        window_bytes = size;
        window_start = now;
        window_done = true;
      }
    }
    std::this_thread::sleep_for(limits.watch_interval);
  }
}

std::string stop_message(Stopped stop, const FetchLimits& limits) {
  switch (stop) {
    case Stopped::Cancelled:
      return kCancelledMessage;
    case Stopped::TooBig:
      return too_big_message(limits);
    case Stopped::Stalled:
      return stalled_message(limits);
    case Stopped::DiskFull:
      return kDiskFullMessage;
  }
  return kDownloadFailedMessage;
}

// The status of the last response in a header dump (after redirects), or 0 when there is none.
int last_status(const std::filesystem::path& header_dump) {
  std::ifstream in(header_dump, std::ios::binary);
  int status = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("HTTP/")) continue;
    std::istringstream fields(line);
    std::string version;
    int code = 0;
    if (fields >> version >> code) status = code;
  }
  return status;
}

// Servers that refuse HEAD but may well serve GET.
bool refuses_head(int status) { return status == 405 || status == 501; }

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// A temporary file of ours, removed when it goes out of scope, however the operation ends (an
// allocation failure in the entries check included), unless it was kept.
struct TemporaryFile {
  std::filesystem::path path;
  bool kept = false;
  explicit TemporaryFile(std::filesystem::path p) : path(std::move(p)) {}
  ~TemporaryFile() {
    if (!kept) remove_quietly(path);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
};

}  // namespace

std::uint64_t siphash13(std::string_view bytes) {
  SipState s;
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    std::uint64_t m = 0;
    for (int k = 7; k >= 0; --k) m = (m << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    s.absorb(m);
  }
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56;
  for (std::size_t k = 0; whole + k < bytes.size(); ++k)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[whole + k])) << (8 * k);
  s.absorb(last);
  s.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) s.round();  // three finalisation rounds
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string source_key(std::string_view address) {
  std::string bytes(address);
  bytes.push_back('\xFF');
  std::ostringstream out;
  out << std::hex << siphash13(bytes);
  return out.str();
}

std::filesystem::path data_folder() {
  const auto roaming = platform::roaming_data_folder();
  if (!roaming) return {};
  auto folder = *roaming / "orbe-app";
  platform::make_private_folder(folder);
  return folder;
}

std::filesystem::path cache_folder() {
  const auto data = data_folder();
  auto folder = data / "cache";
  // The relative fallback is in the working directory, which is not ours to change.
  if (data.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  } else {
    platform::make_private_folder(folder);
  }
  return folder;
}

std::string cache_file_name(std::string_view prefix, std::string_view address) {
  return std::string(prefix) + source_key(address) + ".m3u";
}

std::string url_config(std::string_view address) {
  std::string line = "url = \"";
  for (const char c : address) {
    switch (c) {
      case '\\':
        line += "\\\\";
        break;
      case '"':
        line += "\\\"";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      case '\t':
        line += "\\t";
        break;
      case '\v':
        line += "\\v";
        break;
      default:
        line.push_back(c);
    }
  }
  line += "\"\n";
  return line;
}

std::string too_big_message(const FetchLimits& limits) {
  return "A lista passou do limite de " + byte_size_text(limits.max_bytes) + " e o download foi interrompido.";
}

std::string stalled_message(const FetchLimits& limits) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.stall_limit).count();
  return "O servidor não enviou dados por " + std::to_string(seconds) + " s e o download foi interrompido.";
}

std::string not_a_list_message(const std::filesystem::path& body) {
  const std::uint64_t size = size_of(body);
  if (size == 0) return "uma resposta vazia";
  std::string start(512, '\0');
  {
    std::ifstream in(body, std::ios::binary);
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
  }
  for (char& c : start) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (start.find("<html") != std::string::npos || start.find("<!doctype html") != std::string::npos ||
      start.find("<body") != std::string::npos)
    return "uma página HTML (" + byte_size_text(size) + ")";
  return byte_size_text(size) + " sem nenhuma entrada de playlist";
}

FetchResult fetch_playlist(const std::string& address, const std::filesystem::path& destination,
                           FetchProgress* progress, const FetchLimits& limits) {
  // Everything of a download goes into the destination's folder (the cache), in files only the
  // user can read, made before curl writes to them: the registry's folder may be read-only.
  const std::filesystem::path folder = destination.parent_path();
  const auto unwritable = [&](const std::string& error) {
    return Failed{"Não foi possível gravar na pasta '" + platform::path_to_text(folder.empty() ? "." : folder) +
                  "': " + error};
  };

  // 1. The probe: a HEAD request whose response headers go to that file, where only the final
  //    status is read.
  bool head_refused = false;
  {
    const TemporaryFile header_dump(folder / (".probe-" + unique_suffix() + ".txt"));
    if (auto error = platform::create_private_file(header_dump.path)) return unwritable(*error);
    const auto probe = run_curl(probe_arguments(header_dump.path), address, header_dump.path, progress, false, limits);
    if (const auto* not_started = std::get_if<CurlNotStarted>(&probe))
      return Failed{"Falha ao executar curl: " + not_started->description};
    if (const auto* stopped = std::get_if<Stopped>(&probe))
      return Failed{*stopped == Stopped::Stalled ? std::string(kProbeFailedMessage) : stop_message(*stopped, limits)};
    if (std::get<CurlExit>(probe).code != 0) {
      head_refused = refuses_head(last_status(header_dump.path));
      if (!head_refused) return Failed{kProbeFailedMessage};
    }
  }

  // 2. The download, into a temporary sibling of the destination, so that the last good copy is
  //    only ever replaced by a complete one.
  TemporaryFile partial(folder / ("." + platform::path_to_text(destination.filename()) + ".part-" + unique_suffix()));
  if (auto error = platform::create_private_file(partial.path)) return unwritable(*error);
  if (progress) progress->downloading = true;
  const auto download =
      run_curl(download_arguments(partial.path, limits.max_bytes), address, partial.path, progress, true, limits);
  if (const auto* not_started = std::get_if<CurlNotStarted>(&download))
    return Failed{"Falha ao baixar lista: " + not_started->description};
  if (const auto* stopped = std::get_if<Stopped>(&download)) return Failed{stop_message(*stopped, limits)};
  const int code = std::get<CurlExit>(download).code;
  if (code == kCurlFileTooLarge) return Failed{too_big_message(limits)};
  // After a refused HEAD the download was the real test of the address.
  if (code != 0) return Failed{head_refused ? kProbeFailedMessage : kDownloadFailedMessage};
  std::error_code ec;
  if (!std::filesystem::exists(partial.path, ec)) {
    // curl writes no file for an empty body; an empty list is still a list.
    platform::create_private_file(partial.path);
  }
  if (size_of(partial.path) > limits.max_bytes) return Failed{too_big_message(limits)};
  // A body without a single entry (an empty answer, the HTML page of an expired account) never
  // replaces a list that has entries: the last good copy stays, and the user is told what came.
  if (playlist_file_has_entries(partial.path) != true && playlist_file_has_entries(destination) == true)
    return Failed{"O servidor não enviou uma playlist, e sim " + not_a_list_message(partial.path) + "."};
  // The rename itself needs no room, but a disk this full would fail the next write of anything.
  if (disk_too_full(folder, limits)) return Failed{kDiskFullMessage};
  std::filesystem::rename(partial.path, destination, ec);
  if (ec) return Failed{kDownloadFailedMessage};
  partial.kept = true;
  return Fetched{};
}

}  // namespace orbe
