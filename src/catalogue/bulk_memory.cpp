/*
 * Allocates blocks for bulk data uninitialised and passes them to the platform's huge-page advice.
 */
#include "catalogue/bulk_memory.h"

#include "platform/memory.h"

namespace orbe {

std::unique_ptr<char[]> allocate_bulk(std::size_t size) {
  std::unique_ptr<char[]> block(new char[size]);
  advise_bulk(block.get(), size);
  return block;
}

void touch_bulk(char* data, std::size_t size) {
  constexpr std::size_t kPage = 4096;
  volatile char* bytes = data;  // writes the compiler may not drop
  for (std::size_t i = 0; i < size; i += kPage) bytes[i] = 0;
  // The steps start at data, which need not be page-aligned, so the last page may still be
  // untouched.
  if (size != 0) bytes[size - 1] = 0;
}

void advise_bulk(void* data, std::size_t size) { platform::advise_huge_pages(data, size); }

}  // namespace orbe
