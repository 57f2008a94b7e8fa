// Memory of the bulk paths' large buffers (the key sort's entries and sort items), mapped
// from the system and given back to it whole when freed. Below 2 MiB a buffer comes from
// the heap as any other.
//
// No huge pages are asked for (madvise MADV_HUGEPAGE): on the virtual machines the
// programs run on, a huge page's first touch costs four to five times what the same
// memory costs in ordinary pages once the host has taken back the memory freed before
// (free page reporting), and a bulk path touches each buffer about once; what huge pages
// save in page faults and TLB misses is less than that.
//
// Threads: both calls may be made from any thread.
// Errors: AllocateLarge throws std::bad_alloc when no memory can be had.
#pragma once

#include <cstddef>
#include <new>

namespace store {

void* AllocateLarge(size_t bytes);
void FreeLarge(void* memory, size_t bytes);

// For std::vector of large buffers.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FreeLarge(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const { return true; }
};

}  // namespace store
