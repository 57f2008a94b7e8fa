// The page buffer pool: every index page of every open fileblock is read and changed
// through it, with least-recently-used replacement and write-back of changed pages.
//
// A page pointer from GetPage or NewPage stays valid, at the same place, until seven
// further distinct pages have been obtained (the pool has at least 8 buffers).
#pragma once

#include <cstdint>

#include "store/errors.h"
#include "store/fileblock.h"
#include "store/index_file.h"

namespace store {

// Builds the pool (heap_to_leave as StartRecordStore takes it). 10000 below 8 buffers.
Status StartPool(int32_t heap_to_leave, uint32_t& buffers);
void ReleasePool();
uint32_t PoolBufferCount();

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
bool PageJournaled(const IndexPage* page);
void SetPageJournaled(IndexPage* page, bool journaled);
// Clears the journaled flag of every buffer (after each commit of a journal).
void ClearJournaledFlags();

}  // namespace store
