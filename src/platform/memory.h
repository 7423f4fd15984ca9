#pragma once
// Giving memory back to the system. POSIX (Linux): madvise. Win32: nothing to do.
#include <cstddef>

namespace orbe {

namespace platform {

// Lets the system take back the whole pages inside [data, data + size) now, before the block is
// freed: their contents are lost (a page read afterwards reads as zeros). Several threads may do
// this at once on parts of one large block, which frees it faster than one free() does. Bytes of
// pages only partly inside the range are kept.
void discard_pages(void* data, std::size_t size);

}  // namespace platform

}  // namespace orbe
