// Save mode: the before-image journal (NAME.DIA) that makes every changing operation
// atomic. The journal's first byte is not interpreted; records follow from offset 1; a
// one-byte journal is empty.
//
// A changing operation in Save mode keeps its state in the fileblock (fb.save_state,
// from BeginSaveOperation to JournalFinish): each page's before-image is journaled once,
// before its first change; the header image once; then the journal is committed before
// any protected page reaches the index file. At the end JournalFinish empties the
// journal on success, or replays it on failure and reports the "undone" error.
//
// The records of an operation collect in memory and reach the journal file in one write
// at each JournalCommit, so the journal on the device is always a whole number of
// batches: an unsynced write lost or kept by a power cut never leaves a hole before a
// record that made it. JournalPage, JournalHeader, JournalPageAllocated and
// JournalRecordRelease therefore do no I/O and cannot fail on the device.
//
// Errors: JournalCommit gives the file errors, or 10180 when the journal still holds
// records of an earlier operation whose undo failed (the fileblock then takes no changes
// until it is reopened, which replays them). JournalFinish and JournalReplay as below.
// Outside Save mode every call except JournalReplay does nothing.
#pragma once

#include <cstdint>

#include "store/errors.h"
#include "store/internal/fileblock.h"
#include "store/internal/index_file.h"
#include "store/internal/page_pool.h"

namespace store {

// Starts the Save-mode state of an operation on descriptor key_number (0 = data file).
// Outside Save mode it does nothing.
void BeginSaveOperation(Fileblock& fb, int key_number);

// Writes page's before-image unless already written in this operation, and marks its
// buffer journaled. Pages allocated in this operation are not journaled.
Status JournalPage(Fileblock& fb, const PageRef& page);
// Writes the header image (the operation's header_before) with link, unless already written.
Status JournalHeader(Fileblock& fb, int32_t link);
// Called by IndexInsert after every NewPage: journals the header image at the first
// allocation (link = the new FirstFree when the page came from the free chain), and keeps
// the whole free chain restorable when more pages are taken from it.
Status JournalPageAllocated(Fileblock& fb, const PageRef& page);
// RecordRemove: journals the data header image (link -2) together with what restores
// the removed record's DeletedLink to 0 (releasing the slot overwrites it), in place of
// JournalHeader. Without it an undone removal would leave a live record that looks deleted.
Status JournalRecordRelease(Fileblock& fb, int32_t ref);
// Commits the journal to the device and clears every buffer's journaled flag.
Status JournalCommit(Fileblock& fb);
// For the checks of the pool: false while a journaled call on fb is in progress and the
// committed journal cannot yet restore `page` (invariant (1) of journal.cpp).
bool JournalAllowsWrite(const Fileblock& fb, PageId page);
// Ends an operation: result ok → empty the journal; else replay it and return
// undone_error (or 10180 when the replay fails). The caller has written and committed
// every change before. Only an ok result is a success: any error, of whatever kind, is
// a failure (callers report an expected outcome such as 10230 or 10220 after this call,
// not through it). When emptying the journal fails after a success, the operation is
// undone as after a failure, so that a later open never undoes an operation that was
// reported done.
Status JournalFinish(Fileblock& fb, Status result, int16_t undone_error);
// Applies the journal's records in order and empties it; 10180 on any failure (the
// journal is then left as it was). A replay that restores the data file's header (here
// or in JournalFinish) also cuts the data file back to (SlotsUsed + 1) x RecordLength.
Status JournalReplay(Fileblock& fb);

}  // namespace store
