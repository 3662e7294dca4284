#include "util/huge_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace {

const size_t heap_block_limit = size_t(128) << 10;  // malloc's first mapping threshold
const size_t mapped_block = size_t(32) << 20;       // glibc maps blocks this large on their own

}  // namespace

void advise_huge_pages(const void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  const uintptr_t huge = uintptr_t(1) << 21;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
  if (data == nullptr || last <= first) return;
  (void) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void) data;
  (void) bytes;
#endif
}

size_t mapped_capacity(size_t count, size_t element_size) {
  if (element_size == 0 || count > SIZE_MAX / element_size || count * element_size < heap_block_limit) return count;
  // The vector's block carries malloc's own header besides the elements.
  return std::max(count, (mapped_block + 4096) / element_size);
}

bool is_mapped_block(size_t bytes) { return bytes >= mapped_block; }
