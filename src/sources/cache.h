#pragma once
// The download cache: where remote lists are kept, how their files are named, and the one
// operation that talks to the network (curl as a child process).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalogue/playlist_limits.h"
#include "platform/process.h"
#include "state/load_outcome.h"

namespace orbe {

// SipHash-1-3 with both keys zero over the bytes.
std::uint64_t siphash13(std::string_view bytes);

// The key of a source address: SipHash-1-3 over its UTF-8 bytes followed by 0xFF, in lowercase
// hexadecimal without leading zeros ("abc" gives "ef09e0f4895a251d").
std::string source_key(std::string_view address);

// The per-user folder of the registry and the cache (<roaming data>/orbe-app), created with its
// parents on every call; empty when no roaming folder is known (the working directory is used).
std::filesystem::path data_folder();

// <data folder>/cache, or the relative "cache"; created with its parents on every call (a failure
// to create it is ignored: the download then fails).
std::filesystem::path cache_folder();

// prefix + key + ".m3u", e.g. "web_ef09e0f4895a251d.m3u".
std::string cache_file_name(std::string_view prefix, std::string_view address);

// This run's id: random lowercase hexadecimal, the same for the whole process.
std::string run_id();

// A suffix for a temporary file name that no other temporary file of this or another run has:
// "<run id>-<counter>", so that the files a dead run left can be told by their name (leftovers.h).
std::string unique_suffix();

struct Fetched {};
using FetchResult = std::variant<Fetched, Failed>;

// A curl run that receives nothing for this long is ended and the download fails.
inline constexpr std::chrono::milliseconds kStallLimit{60000};
// How often a running curl is looked at (its file's size, the cancel request).
inline constexpr std::chrono::milliseconds kWatchInterval{100};
// The free space a download must leave on the cache's disk.
inline constexpr std::uint64_t kMinFreeDiskBytes = std::uint64_t{64} << 20;
// The span over which the rate shown beside the bytes received is measured.
inline constexpr std::chrono::milliseconds kRateWindow{1000};

// The limits a download runs under; tests shorten them.
struct FetchLimits {
  std::uint64_t max_bytes = kMaxPlaylistFileBytes;
  std::chrono::milliseconds stall_limit = kStallLimit;
  std::chrono::milliseconds watch_interval = kWatchInterval;
  std::uint64_t min_free_bytes = kMinFreeDiskBytes;
  // How long an ended curl gets between the request to terminate and the kill.
  std::chrono::milliseconds terminate_grace = platform::kTerminateGrace;
};

// Shared between a running download and whoever shows it: what has arrived so far, and a request
// to stop. Written by the download's thread, read and cancelled from any thread.
struct FetchProgress {
  std::atomic<bool> downloading{false};  // the transfer itself (after the probe) has started
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> bytes_per_second{0};
  std::atomic<bool> cancel_requested{false};
};

// Probes the address with a HEAD request, then downloads it into `destination` through a temporary
// sibling that replaces the destination only after a complete transfer of a body within the size
// limit, and only when it holds playlist entries or the destination held none. Blocks until curl
// has ended both times: call it from a job thread only. Each curl run is ended (terminated, then
// killed after a short grace) when it passes the size limit, receives nothing for the stall limit,
// or `progress` asks to cancel; its temporary file is then removed. A failure is one Portuguese
// line for the user.
FetchResult fetch_playlist(const std::string& address, const std::filesystem::path& destination,
                           FetchProgress* progress = nullptr, const FetchLimits& limits = {});

// The config line that hands the address to curl on its standard input, so that it never shows
// in the process list: `url = "..."` with quotes, backslashes and control characters escaped.
std::string url_config(std::string_view address);

inline constexpr const char* kProbeFailedMessage =
    "URL inacessível ou servidor recusou a conexão (timeout / 404 / 401).";
inline constexpr const char* kDownloadFailedMessage = "Falha ao salvar os dados da playlist remota.";
inline constexpr const char* kCancelledMessage = "Download cancelado.";
inline constexpr const char* kDiskFullMessage = "Espaço em disco insuficiente para salvar a playlist.";

// The messages of the limits, with the numbers of `limits`.
std::string too_big_message(const FetchLimits& limits);
std::string stalled_message(const FetchLimits& limits);
// What came back when a body without playlist entries was refused: "uma resposta vazia",
// "uma página HTML (1,2 KB)" or "1,2 KB sem nenhuma entrada de playlist".
std::string not_a_list_message(const std::filesystem::path& body);

}  // namespace orbe
