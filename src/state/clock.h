#pragma once
// The monotonic clock every timing rule reads.
#include <chrono>
#include <functional>

namespace orbe {

using Clock = std::chrono::steady_clock;

// A source of the current time; tests replace it to step time by hand.
using ClockSource = std::function<Clock::time_point()>;

}  // namespace orbe
