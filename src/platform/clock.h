#pragma once
// The wall clock in the user's time zone. POSIX: localtime_r. Win32: localtime_s.
#include <ctime>

namespace orbe {

namespace platform {

// The current local time, broken down (for strftime).
std::tm local_time_now();

}  // namespace platform

}  // namespace orbe
