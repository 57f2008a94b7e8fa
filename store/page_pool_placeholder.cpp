// Stand-ins for the page buffer pool until it exists: a pool of 8 buffers that holds no
// pages, so flushing and discarding have nothing to do. Weak, so the pool's own
// definitions take their place.
#include "store/page_pool.h"

namespace store {

[[gnu::weak]] Status StartPool(int32_t, uint32_t& buffers) {
  buffers = 8;
  return Status::Ok();
}
[[gnu::weak]] void ReleasePool() {}
[[gnu::weak]] uint32_t PoolBufferCount() { return 8; }
[[gnu::weak]] Status FlushPages(Fileblock&, bool) { return Status::Ok(); }
[[gnu::weak]] void DiscardPages(Fileblock&) {}

}  // namespace store
