#pragma once
// What the stand-in curl (curl_stand_in.cpp) and its tests share: the variables that drive it and
// the list it serves.

namespace testing_support {

// A folder where each run N leaves run-N.args (its argv, one per line), run-N.stdin and run-N.pid.
inline constexpr const char* kCurlRecordVariable = "ORBE_CURL_RECORD";
// The behaviour: "ok", "refuse" (the probe exits 22), "fail-download" (the download writes half
// the body and exits 22) or "hang" (the download writes half the body, ignores SIGTERM and waits).
// Each run also leaves run-N.pid, its process id.
inline constexpr const char* kCurlActVariable = "ORBE_CURL_ACT";

inline constexpr const char* kStandInBody =
    "#EXTM3U\n#EXTINF:-1 group-title=\"Geral\",Canal Substituto\nhttp://127.0.0.1/substituto.ts\n";

}  // namespace testing_support
