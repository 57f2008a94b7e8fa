// The page buffer pool: every index page of every open fileblock is read and changed
// through it, with least-recently-used replacement and write-back of changed pages.
//
// Owns: every buffer, from StartPool to ReleasePool. Fileblocks must outlive the buffers
// they own: FileblockClose flushes or discards them first.
//
// A page pointer from GetPage or NewPage stays valid, at the same place, until seven
// further distinct pages have been obtained (the pool has at least 8 buffers).
//
// Sizing: one buffer costs kBufferBytes. StartPool takes as many as the free memory
// allows after keeping heap_to_leave bytes free, but never more than kPoolBudgetBytes
// in all; bit 30 of heap_to_leave limits the pool to 8 buffers; fewer than 8 is 10000.
//
// Save mode: a changed buffer whose before-image is journaled (and not yet committed)
// makes the pool commit the journal before the page reaches the index file; the same
// holds for the DeletedLink that FreePage writes into a journaled page.
#pragma once

#include <cstdint>

#include "store/errors.h"
#include "store/internal/fileblock.h"
#include "store/internal/index_file.h"

namespace store {

// Upper bound on the memory of all buffers: room for the whole index set of a
// 100,000-participant fileblock (see README.md, "Page pool budget").
inline constexpr uint64_t kPoolBudgetBytes = 64ull << 20;
// Memory of one buffer: the page image, its bookkeeping and its share of the lookup table.
extern const uint32_t kBufferBytes;

// Builds the pool (heap_to_leave as StartRecordStore takes it). 10450 when it exists;
// 10000 below 8 buffers (then nothing stays allocated).
Status StartPool(int32_t heap_to_leave, uint32_t& buffers);
void ReleasePool();
uint32_t PoolBufferCount();
// Tests only: pretend this much memory is free (negative: measure it again).
void SetFreeMemoryForTesting(int64_t bytes);

Status GetPage(Fileblock& fb, int key_number, int32_t page_no, IndexPage*& page);
Status NewPage(Fileblock& fb, int key_number, int32_t& page_no, IndexPage*& page);
void MarkPageChanged(IndexPage* page);
// Releases the page's slot (writes its DeletedLink on disk) and frees its buffer unwritten.
Status FreePage(Fileblock& fb, IndexPage* page);

// Writes every changed page of fb; with release also frees those buffers.
Status FlushPages(Fileblock& fb, bool release);
// Frees every buffer of fb without writing.
void DiscardPages(Fileblock& fb);

// What the journal needs to know of a page's buffer.
int32_t PageNumberOf(const IndexPage* page);
int PageKeyNumberOf(const IndexPage* page);
void SetPageJournaled(IndexPage* page, bool journaled);
// Clears the journaled flag of every buffer (after each commit of a journal).
void ClearJournaledFlags();

}  // namespace store
