// Save mode: the before-image journal (NAME.DIA) that makes every changing operation
// atomic. The journal's first byte is not interpreted; records follow from offset 1; a
// one-byte journal is empty.
//
// The journal serves one unit at a time: the calls of a SaveUnitBegin/SaveUnitEnd pair
// (save_unit.h), or else one journaled call. Its state is in the fileblock
// (fb.save_state, from the unit's first BeginSaveOperation to JournalFinish): each page's
// before-image is journaled once per unit, before its first change; each descriptor's
// header image once, as the unit found it; then the journal is committed before any
// protected page reaches the index file. At the end JournalFinish empties the journal on
// success, or replays it on failure and reports the "undone" error.
//
// The records of a unit collect in memory and reach the journal file in one write at
// each JournalCommit, so the journal on the device is always a whole number of batches:
// an unsynced write lost or kept by a power cut never leaves a hole before a record that
// made it. JournalPage, JournalHeader, JournalPageAllocated, JournalRecordTaken and
// JournalRecordRelease therefore do no I/O and cannot fail on the device.
//
// Errors: JournalCommit gives the file errors, or kErrReplayFailed when the journal still
// holds records of an earlier unit whose undo failed (the fileblock then takes no changes
// until it is reopened, which replays them). JournalPage gives kErrUnitUndone when a
// unit's journal would outgrow what a replay reads back (16 MiB). JournalFinish,
// JournalAbandon and JournalReplay as below. Outside Save mode every call except
// JournalReplay does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/errors.h"
#include "store/internal/fileblock.h"
#include "store/internal/index_file.h"
#include "store/internal/page_pool.h"

namespace store {

// Starts the Save-mode state of a call on descriptor key_number (0 = data file): a unit
// of its own outside a unit, else the next call of the unit, which keeps the
// descriptor's header as the unit found it. Outside Save mode it does nothing.
void BeginSaveOperation(Fileblock& fb, int key_number);

// Writes page's before-image unless already written in this unit, and marks its buffer
// journaled. Pages allocated in this unit are not journaled.
Status JournalPage(Fileblock& fb, const PageRef& page);
// The link of a header record that restores no slot of the free chain.
inline constexpr int32_t kNoLink = -2;
// Writes the header image (the header as the unit found it) with link (the slot of the
// free chain it restores, or kNoLink), unless already written.
Status JournalHeader(Fileblock& fb, int32_t link);
// Called by IndexInsert after every NewPage: journals the header image at the first
// allocation (link = the new FirstFree when the page came from the free chain), and keeps
// the whole free chain restorable when more pages are taken from it.
Status JournalPageAllocated(Fileblock& fb, const PageRef& page);
// RecordInsert, after AllocateSlot gave it ref: as JournalPageAllocated for a data slot.
Status JournalRecordTaken(Fileblock& fb, int32_t ref);
// RecordRemove: journals the data header image (link kNoLink) together with what restores
// the removed record's DeletedLink to 0 (releasing the slot overwrites it), in place of
// JournalHeader. Without it an undone removal would leave a live record that looks
// deleted.
Status JournalRecordRelease(Fileblock& fb, int32_t ref);
// Commits the journal to the device and clears the journaled flag of fb's buffers.
Status JournalCommit(Fileblock& fb);
// Every record of the unit in progress is on the device (true outside a unit).
bool JournalCommitted(const Fileblock& fb);
// For the checks of the pool: false while a unit on fb is in progress and the committed
// journal cannot yet restore `page` (invariant (1) of journal.cpp).
bool JournalAllowsWrite(const Fileblock& fb, PageId page);
// Ends a unit: result ok → empty the journal; else replay it and return undone_error (or
// kErrReplayFailed when the replay fails). The caller has written and committed every
// change before. Only an ok result is a success: any error, of whatever kind, is a
// failure (callers report an expected outcome such as kErrEntryPresent or
// kErrNoEntryToRemove after this call, not through it). When emptying the journal fails
// after a success, the unit is undone as after a failure, so that a later open never
// undoes a unit that was reported done. The records the unit wrote over in the data file
// (its rewrites) are written back from memory in an undo.
Status JournalFinish(Fileblock& fb, Status result, int16_t undone_error);
// Undoes the unit in progress as JournalFinish does after a failure, but leaves it open
// and failed: its later calls are refused until its SaveUnitEnd. Returns undone_error,
// or kErrReplayFailed when the undo fails.
Status JournalAbandon(Fileblock& fb, int16_t undone_error);

// An entry (key, ref) of index key_number that a replayed before-image named.
struct NamedEntry {
  int key_number = 0;
  int32_t ref = 0;
  std::string key;
};
// Looks at the files as a replay restored them, with the entries its page records named;
// an error it returns fails the replay (kErrReplayFailed: it could not look, and the
// journal is kept for the next open; another error: the journal is emptied all the same).
// It may set `finish` to changes (internal IndexInsert and IndexRemove calls) that
// complete what the replay left half done (replay_check.h): the replay runs them as a
// unit that continues the one replayed, and then calls `unfinished` should that unit
// fail.
using ReplayFinish = std::function<Status()>;
using ReplayCheck = std::function<Status(const std::vector<NamedEntry>& named, ReplayFinish& finish,
                                         ReplayFinish& unfinished)>;
// Applies the journal's records in file order (the last header record of a descriptor is
// the header it keeps; journal.cpp says why only those depend on the order), runs check
// (when given) and any change it finishes, and empties the journal; kErrReplayFailed on
// any failure of its own (the journal is then left as it was). A replay that restores the
// data file's header (here or in JournalFinish) also cuts the data file back to
// (SlotsUsed + 1) x RecordLength.
//
// The finishing unit continues the replayed one: its records go into the journal after
// the replayed ones, which stay, and a page the replayed ones restore needs no image of
// its own; its pages and headers are written and committed before the journal is
// emptied. So a crash in it replays both at the next open (which gives the state the
// replay gave) and finishes again. Should the finishing fail, its pages are thrown away
// unwritten or given back from the journal, the journal stays until `unfinished` has
// run, and the replay gives what `unfinished` gives.
Status JournalReplay(Fileblock& fb, const ReplayCheck& check = nullptr);

// The journal's first byte (not read by a replay): 0 when the file is made; the key
// check writes kJournalMarkCutChange there when it refused the fileblock for a change
// cut off in Save mode that it could not finish, so that a verifier can name the cause
// (the byte stays when the journal is emptied; a rebuild erases the journal).
inline constexpr uint8_t kJournalMarkCutChange = 'C';

}  // namespace store
