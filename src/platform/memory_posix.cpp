/*
 * On Linux, shrinks the range inward to whole pages and drops those; elsewhere does nothing.
 */
#include <cstdint>

#include "platform/memory.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orbe {

namespace platform {

void discard_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__)
  constexpr std::uintptr_t kPage = 4096;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Start rounds up, end down: 10000 bytes at 5000 give 8192 to 12288.
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (begin + size) & ~(kPage - 1);
  // With no whole page inside, last can fall below first and the unsigned length would wrap.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#endif
}

}  // namespace platform

}  // namespace orbe
