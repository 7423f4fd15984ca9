#include "platform/memory.h"

namespace orbe {

namespace platform {

// Large pages on Windows need a privilege that ordinary users lack; plain pages it is.
void advise_huge_pages(void*, std::size_t) {}

}  // namespace platform

}  // namespace orbe
