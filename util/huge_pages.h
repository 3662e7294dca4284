// Large buffers that cost as little memory traffic as they can: backed by
// 2 MiB pages, and mapped on their own.
//
// The first touch of fresh memory costs a page fault per 4 KiB page, and on
// virtual machines a fault is dear (several milliseconds per MiB were measured
// where this tool runs); with transparent huge pages one fault fills 2 MiB. The
// front end reserves its big tables before it fills them, so it can ask for
// huge pages while nothing is touched yet.
//
// glibc's malloc maps every block of 32 MiB or more on its own. A smaller
// block that it maps raises, once freed, the size below which later blocks
// come from its shared heap, and with it how much freed memory that heap
// keeps: a table freed early would make every later stage of the run hold
// more memory. A reserve rounded up to 32 MiB leaves that policy alone, and
// the address space beyond what is filled is never touched, so costs nothing.
#pragma once

#include <cstddef>
#include <vector>

// Asks the kernel to back, from their first touch on, the whole 2 MiB pages
// inside [data, data + bytes) with huge pages. The range must lie in a mapping
// of the caller's own, not in malloc's shared heap (where the advice would
// reach whatever malloc puts there later): a block of 32 MiB or more from
// malloc, or one that reserve_huge made. A hint only: where the kernel has no
// transparent huge pages, nothing changes, and no error is reported. Touches
// no byte of the range.
void advise_huge_pages(const void* data, size_t bytes);

// The number of elements of element_size bytes to reserve for count of them:
// count itself for blocks below 128 KiB (which malloc keeps in its heap
// anyway), otherwise at least enough for a block of 32 MiB.
size_t mapped_capacity(size_t count, size_t element_size);

// True when a block of bytes is one that malloc maps on its own.
bool is_mapped_block(size_t bytes);

// Reserves room for at least capacity elements in v, rounded up by
// mapped_capacity, and advises huge pages for the first capacity elements
// (only: the rest is room that is mostly never filled, and a 2 MiB page there
// would be held whole). Keeps what v holds.
template <class T, class A>
void reserve_huge(std::vector<T, A>& v, size_t capacity) {
  v.reserve(mapped_capacity(capacity, sizeof(T)));
  if (is_mapped_block(v.capacity() * sizeof(T))) advise_huge_pages(v.data(), capacity * sizeof(T));
}
