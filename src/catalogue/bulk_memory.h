#pragma once
// Large, short-lived allocations of the loader (text blocks, the item list). On Linux they are
// marked for transparent huge pages: a million-entry list then costs a few hundred page faults
// instead of tens of thousands. Elsewhere this is plain allocation.
#include <cstddef>
#include <memory>

namespace orbe {

// An uninitialised block of `size` bytes (nothing is touched, so untouched pages stay free).
std::unique_ptr<char[]> allocate_bulk(std::size_t size);

// Writes to every page of [data, data + size), so that the system provides them now rather than at
// their first real use. The bytes' values are not kept.
void touch_bulk(char* data, std::size_t size);

// Marks fresh, untouched memory of at least a few megabytes as huge-page backed where possible.
void advise_bulk(void* data, std::size_t size);

}  // namespace orbe
