#pragma once

namespace orbe {
// The one identity Orbe gives servers: curl's downloads and mpv's stream requests send it alike,
// since some servers answer only clients they know.
inline constexpr const char* kUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";

}  // namespace orbe
