#pragma once
// Hints to the system's memory manager. POSIX (Linux): madvise. Win32: nothing to do.
#include <cstddef>

namespace orbe {

namespace platform {

// Marks fresh, untouched memory as backed by transparent huge pages where the system offers them
// and the block is large enough (a few megabytes); otherwise nothing happens.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace platform

}  // namespace orbe
