#include "catalogue/bulk_memory.h"

#include "platform/memory.h"

namespace orbe {

std::unique_ptr<char[]> allocate_bulk(std::size_t size) {
  std::unique_ptr<char[]> block(new char[size]);
  advise_bulk(block.get(), size);
  return block;
}

void advise_bulk(void* data, std::size_t size) { platform::advise_huge_pages(data, size); }

}  // namespace orbe
