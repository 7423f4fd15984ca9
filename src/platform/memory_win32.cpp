#include "platform/memory.h"

namespace orbe {

namespace platform {

// The heap gives large blocks back when they are freed; nothing to do before.
void discard_pages(void*, std::size_t) {}

}  // namespace platform

}  // namespace orbe
