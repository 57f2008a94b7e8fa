// Save mode: the before-image journal (NAME.DIA) that makes every changing operation
// atomic. The journal's first byte is not interpreted; records follow from offset 1; a
// one-byte journal is empty.
//
// A changing operation in Save mode keeps one SaveOperation: each page's before-image is
// written once, before its first change; the header image once; then the journal is
// committed before any protected page reaches the index file. At the end JournalFinish
// empties the journal on success, or replays it on failure and reports the "undone" error.
#pragma once

#include <cstdint>
#include <vector>

#include "store/errors.h"
#include "store/fileblock.h"
#include "store/index_file.h"

namespace store {

struct SaveOperation {
  int key_number = 0;                   // 0 for a record operation
  StoreDescriptor header_before;        // header values when the operation began
  bool header_journaled = false;
  std::vector<int32_t> journaled_pages; // page numbers whose before-image is written
  std::vector<int32_t> chain_taken;     // pages taken from the free chain in this operation
};

// Starts the work state of an operation on descriptor key_number (0 = data file).
SaveOperation BeginSaveOperation(const Fileblock& fb, int key_number);

// Writes page's before-image unless already written in this operation, and marks its
// buffer journaled. Pages allocated in this operation are not journaled.
Status JournalPage(Fileblock& fb, SaveOperation& op, IndexPage* page);
// Writes the header image (op.header_before) with link, unless already written.
Status JournalHeader(Fileblock& fb, SaveOperation& op, int32_t link);
// Called by IndexInsert after every NewPage: journals the header image at the first
// allocation (link = the new FirstFree when the page came from the free chain), and keeps
// the whole free chain restorable when more pages are taken from it.
Status JournalPageAllocated(Fileblock& fb, SaveOperation& op, IndexPage* page);
// Commits the journal to the device and clears every buffer's journaled flag.
Status JournalCommit(Fileblock& fb);
// Ends an operation: result ok → empty the journal; else replay it and return
// undone_error (or 10180 when the replay fails).
Status JournalFinish(Fileblock& fb, Status result, int16_t undone_error);
// Applies the journal's records in order and empties it; 10180 on any failure (the
// journal is then left as it was).
Status JournalReplay(Fileblock& fb);

}  // namespace store
