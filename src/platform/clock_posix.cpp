/*
 * Breaks the current time down into a local struct, without localtime's shared buffer.
 */
#include "platform/clock.h"

namespace orbe {

namespace platform {

std::tm local_time_now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace platform

}  // namespace orbe
