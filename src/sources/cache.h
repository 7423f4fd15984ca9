#pragma once
// The download cache: where remote lists are kept, how their files are named, and the one
// operation that talks to the network (curl as a child process).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// Probes the address with a HEAD request, then downloads it into `destination` through a temporary
// sibling that replaces the destination only after a complete transfer. Blocks until curl has
// ended both times: call it from a job thread only. A failure is one Portuguese line for the user.
FetchResult fetch_playlist(const std::string& address, const std::filesystem::path& destination);

// The config line that hands the address to curl on its standard input, so that it never shows
// in the process list: `url = "..."` with quotes, backslashes and control characters escaped.
std::string url_config(std::string_view address);

inline constexpr const char* kProbeFailedMessage =
    "URL inacessível ou servidor recusou a conexão (timeout / 404 / 401).";
inline constexpr const char* kDownloadFailedMessage = "Falha ao salvar os dados da playlist remota.";

}  // namespace orbe
