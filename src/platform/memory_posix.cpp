#include <cstdint>

#include "platform/memory.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orbe {

namespace platform {
namespace {
[[maybe_unused]] constexpr std::size_t kHugePage = std::size_t{2} << 20;
[[maybe_unused]] constexpr std::size_t kPage = 4096;
}  // namespace

void advise_huge_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size < 2 * kHugePage) return;
  // madvise wants page-aligned bounds; the huge pages themselves fall on 2 MiB boundaries inside.
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (begin + size) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace platform

}  // namespace orbe
