// Memory of the bulk paths' large buffers (the key sort's entries and sort items), taken
// from the system in whole huge pages where it gives them (transparent huge pages on
// Linux, asked for with madvise): tens of megabytes touched once each cost a page fault
// per 4 KiB otherwise, some tenths of a millisecond per megabyte, a twentieth of an
// import. Below 2 MiB a buffer comes from the heap as any other.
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
