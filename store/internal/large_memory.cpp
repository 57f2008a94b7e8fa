// Large buffers mapped from the system (contract in large_memory.h).
#include "store/internal/large_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace store {
namespace {

constexpr size_t kMapped = size_t{2} << 20;  // from here on a buffer is mapped
constexpr size_t kPage = size_t{4} << 10;

size_t Rounded(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

}  // namespace

void* AllocateLarge(size_t bytes) {
  if (bytes < kMapped) {
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
  }
  void* mapped = ::mmap(nullptr, Rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  return mapped;
}

void FreeLarge(void* memory, size_t bytes) {
  if (memory == nullptr) return;
  if (bytes < kMapped) {
    std::free(memory);
    return;
  }
  ::munmap(memory, Rounded(bytes));
}

}  // namespace store
