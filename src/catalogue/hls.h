#pragma once
// HLS master playlists: the quality label of a variant and the address a variant plays from.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orbe {

// "Qualidade 1920x1080 (5000 kbps)" and its shorter forms, from an "#EXT-X-STREAM-INF:" line.
std::string quality_label(std::string_view stream_inf_line);

// Whether the text begins with a URI scheme and its colon ("http:", "rtmp:", ...).
bool has_uri_scheme(std::string_view text);

// RFC 3986 reference resolution (section 5.2) of `reference` against the absolute `base`.
std::string resolve_reference(std::string_view base, std::string_view reference);

// The address a variant line plays from: as written when it has a scheme; else resolved against
// the playlist's source address when there is one; else a file path, relative ones taken from
// the playlist file's folder.
std::string variant_address(std::string_view line, const std::filesystem::path& playlist,
                            const std::optional<std::string>& source_url);

}  // namespace orbe
