// The page buffer pool: every index page of every open fileblock is read and changed
// through it, with least-recently-used replacement and write-back of changed pages.
//
// Owns: every buffer, from StartPool to ReleasePool. Fileblocks must outlive the buffers
// they own: FileblockClose flushes or discards them first.
//
// The pointer rule: a page from GetPage or NewPage (a PageRef) stays valid, at the same
// place, until seven further distinct pages have been obtained (the pool has at least 8
// buffers), or its buffer is freed (FreePage, FlushPages with release, DiscardPages). A
// page obtained again counts from then on. Code that needs a page after obtaining more
// gets it again by number. In builds with checks (check.h) every use of a PageRef
// checks the rule.
//
// Sizing: one buffer costs kBufferBytes. StartPool takes as many as the free memory
// allows after keeping heap_to_leave bytes free, but never more than kPoolBudgetBytes in
// all; bit 30 of heap_to_leave limits the pool to 8 buffers; fewer than 8 is
// kErrTooFewBuffers.
//
// Save mode: a changed buffer whose before-image is journaled (and not yet committed)
// makes the pool commit the journal before the page reaches the index file; the same
// holds for the DeletedLink that FreePage writes into a journaled page.
#pragma once

#include <cstdint>

#include "store/errors.h"
#include "store/internal/check.h"
#include "store/internal/fileblock.h"
#include "store/internal/index_file.h"

namespace store {

// Further distinct pages that a PageRef outlives.
inline constexpr int kPagesAPageRefOutlives = 6;

// A page in a buffer of the pool. Without checks it is a plain pointer; with them it
// also carries the generation of its buffer and checks the pointer rule on every use.
class PageRef {
 public:
  PageRef() = default;

  IndexPage* operator->() const { return &**this; }
  IndexPage& operator*() const {
    Check();
    return *page_;
  }
  explicit operator bool() const { return page_ != nullptr; }
  // The buffer's address, for comparing; not for use.
  const IndexPage* address() const { return page_; }
  friend bool operator==(const PageRef& a, const PageRef& b) { return a.page_ == b.page_; }

 private:
  friend PageRef MakePageRef(IndexPage* page, uint32_t generation);
#if STORE_CHECKS
  void Check() const;
  uint32_t generation_ = 0;
  mutable uint64_t checked_at_ = 0;  // the pool's epoch of the last check that passed
#else
  void Check() const {}
#endif
  IndexPage* page_ = nullptr;
};

// Upper bound on the memory of all buffers: room for the whole index set of a
// 100,000-participant fileblock (see README.md, "Page pool budget").
inline constexpr uint64_t kPoolBudgetBytes = 64ull << 20;
// Memory of one buffer: the page image, its bookkeeping and its share of the lookup table.
extern const uint32_t kBufferBytes;

// Builds the pool (heap_to_leave as StartRecordStore takes it). kErrStarted when it
// exists; kErrTooFewBuffers below 8 buffers (then nothing stays allocated).
Status StartPool(int32_t heap_to_leave, uint32_t& buffers);
void ReleasePool();
uint32_t PoolBufferCount();
// Tests only: pretend this much memory is free (negative: measure it again).
void SetFreeMemoryForTesting(int64_t bytes);

Status GetPage(Fileblock& fb, int key_number, int32_t page_no, PageRef& page);
Status NewPage(Fileblock& fb, int key_number, int32_t& page_no, PageRef& page);
void MarkPageChanged(const PageRef& page);
// Releases the page's slot (writes its DeletedLink on disk) and frees its buffer unwritten.
Status FreePage(Fileblock& fb, const PageRef& page);

// Writes every changed page of fb; with release also frees those buffers.
Status FlushPages(Fileblock& fb, bool release);
// Frees every buffer of fb without writing.
void DiscardPages(Fileblock& fb);

// What the journal needs to know of a page's buffer.
int32_t PageNumberOf(const PageRef& page);
int PageKeyNumberOf(const PageRef& page);
void SetPageJournaled(const PageRef& page, bool journaled);
// Clears the journaled flag of every buffer of fb (after each commit of its journal).
void ClearJournaledFlags(const Fileblock& fb);

}  // namespace store
