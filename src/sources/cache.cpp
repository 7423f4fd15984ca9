#include "sources/cache.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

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

std::vector<std::string> download_arguments(const std::filesystem::path& output_file) {
  return {"-s",
          "-f",
          "-L",
          "--connect-timeout",
          "20",
          "-A",
          kUserAgent,
          "-o",
          platform::path_to_text(output_file),
          "--proto",
          "=http,https",
          "--proto-redir",
          "=http,https",
          "--config",
          "-"};
}

struct CurlExit {
  int code = 0;
};
struct CurlNotStarted {
  std::string description;
};

// Runs curl with the arguments, the address reaching it through its config on standard input, and
// waits for it to end.
std::variant<CurlExit, CurlNotStarted> run_curl(std::vector<std::string> args, const std::string& address) {
  platform::SpawnRequest request;
  request.program = platform::program_file_name("curl");
  request.args = std::move(args);
  request.stdin_mode = platform::StdinMode::Data;
  request.stdin_data = url_config(address);
  auto started = platform::spawn_process(request);
  if (auto* error = std::get_if<std::string>(&started)) return CurlNotStarted{*error};
  auto& child = std::get<platform::ChildProcess>(started);
  const auto waited = platform::wait_process(child);
  if (const int* code = std::get_if<int>(&waited)) {
    platform::release_process(child);
    return CurlExit{*code};
  }
  // Waiting failed: count it as a failed run, and do not leave the child behind.
  platform::terminate_and_release(child);
  return CurlExit{-1};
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

FetchResult fetch_playlist(const std::string& address, const std::filesystem::path& destination) {
  // Everything of a download goes into the destination's folder (the cache), in files only the
  // user can read, made before curl writes to them: the registry's folder may be read-only.
  const std::filesystem::path folder = destination.parent_path();
  const std::filesystem::path header_dump = folder / (".probe-" + unique_suffix() + ".txt");
  if (auto error = platform::create_private_file(header_dump))
    return Failed{"Não foi possível gravar na pasta '" + platform::path_to_text(folder.empty() ? "." : folder) +
                  "': " + *error};

  // 1. The probe: a HEAD request whose response headers go to that file, where only the final
  //    status is read.
  const auto probe = run_curl(probe_arguments(header_dump), address);
  if (const auto* not_started = std::get_if<CurlNotStarted>(&probe)) {
    remove_quietly(header_dump);
    return Failed{"Falha ao executar curl: " + not_started->description};
  }
  bool head_refused = false;
  if (std::get<CurlExit>(probe).code != 0) {
    head_refused = refuses_head(last_status(header_dump));
    if (!head_refused) {
      remove_quietly(header_dump);
      return Failed{kProbeFailedMessage};
    }
  }
  remove_quietly(header_dump);

  // 2. The download, into a temporary sibling of the destination, so that the last good copy is
  //    only ever replaced by a complete one.
  std::filesystem::path partial =
      folder / ("." + platform::path_to_text(destination.filename()) + ".part-" + unique_suffix());
  if (auto error = platform::create_private_file(partial))
    return Failed{"Não foi possível gravar na pasta '" + platform::path_to_text(folder.empty() ? "." : folder) +
                  "': " + *error};
  const auto download = run_curl(download_arguments(partial), address);
  if (const auto* not_started = std::get_if<CurlNotStarted>(&download)) {
    remove_quietly(partial);
    return Failed{"Falha ao baixar lista: " + not_started->description};
  }
  if (std::get<CurlExit>(download).code != 0) {
    remove_quietly(partial);
    // After a refused HEAD the download was the real test of the address.
    return Failed{head_refused ? kProbeFailedMessage : kDownloadFailedMessage};
  }
  std::error_code ec;
  if (!std::filesystem::exists(partial, ec)) {
    // curl writes no file for an empty body; an empty list is still a list.
    platform::create_private_file(partial);
  }
  std::filesystem::rename(partial, destination, ec);
  if (ec) {
    remove_quietly(partial);
    return Failed{kDownloadFailedMessage};
  }
  return Fetched{};
}

}  // namespace orbe
