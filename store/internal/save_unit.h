// Save-mode units: the journaled calls between SaveUnitBegin and SaveUnitEnd made one
// change, which a failure or a crash anywhere in it undoes as a whole.
//
// A unit journals as a single call does, only across its calls (journal.h): each page's
// before-image and each descriptor's starting header once, committed once before the
// first write they protect (earlier only when the pool must evict a journaled page, or
// a merge frees one). Index pages and headers are written at the unit's end. Its
// data-file writes are held in memory until then (the records added or rewritten, the
// DeletedLinks of released slots) and reads of the unit's records see them.
//
// The end of a kept unit, and what a power cut after each step leaves once the next open
// has replayed the journal:
//   1  journal written and committed                  the state before the unit
//   2  index pages and headers written, committed     the state before the unit
//   3  data records, links and header, committed      the state before the unit, or,
//                                                     when a record the unit rewrote
//                                                     holds its new bytes, the state
//                                                     after it (below)
//   4  journal emptied and committed                  the state after the unit
// A rewrite is the one change no journal record can give back (the journal has no record
// before-images), so it is held to step 3, after the index changes are on the device: a
// crash can leave a rewritten record new under its old keys only between the data file's
// commit and the emptied journal's. The replay of the next open restores the old keys
// while the record keeps its new bytes; the open's key check (replay_check.h) finds the
// difference in the entries the journal named and finishes the change: the record's keys
// replace the old ones, and the state is the one after the unit (only where that cannot
// be done does it refuse the fileblock for a rebuild, kErrNotClosed). A failure, as
// opposed to a crash, undoes the rewrite too, from the record's old bytes kept in memory.
//
// Inside a unit a record slot that the unit released is not reused by it (RecordInsert
// appends instead): the undo gives such a record back by restoring only its DeletedLink.
// The DeletedLinks of index pages a merge frees wait for the unit's end too, so a merge
// costs no commit of its own.
//
// Preconditions: fb open. Outside Save mode every call here does nothing and succeeds.
// Errors: EndUnit gives kErrUnitUndone when the unit failed (a call of it, or its own
// writes) and was undone, kErrReplayFailed when the undo failed too (the journal then
// waits for the next open); EndCallInUnit turns a failed call into the unit's undo and
// the call's "undone" error.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "store/errors.h"
#include "store/internal/fileblock.h"

namespace store {

// A unit begun with BeginUnit is in progress on fb (in Save mode).
bool InSaveUnit(const Fileblock& fb);
// kErrUnitUndone while the unit in progress has failed and been undone: it takes no more
// changes.
Status UnitTakesChanges(const Fileblock& fb);
// The end of a changing call inside a unit: a failed call undoes the whole unit (which
// stays open, failed, until its EndUnit) and gives undone_error.
Status EndCallInUnit(Fileblock& fb, Status status, int16_t undone_error);

// Units nest: the innermost EndUnit with keep false undoes the whole unit; only the
// outermost EndUnit writes it.
Status BeginUnit(Fileblock& fb);
Status EndUnit(Fileblock& fb, bool keep);
// The unit in progress holds enough before-images to be ended: a quarter of the page
// pool, or 4 MiB of journal.
bool UnitFull(const Fileblock& fb);
// FileblockClose with a unit open: the unit is undone (kErrReplayFailed when that fails).
Status AbandonUnitAtClose(Fileblock& fb);

// FreePage inside a unit: the page goes on its index's free chain now, and the
// DeletedLink that says so is written at the unit's end (AllocateSlot reads it from
// here while it waits). The before-image of a freed page is in the journal already, so
// nothing need reach the device before the unit's first commit.
Status ReleasePageInUnit(Fileblock& fb, int key_number, int32_t page_no);
// The DeletedLink a unit holds for a page it freed; false when it holds none.
bool HeldPageLink(const Fileblock& fb, int key_number, int32_t page_no, int32_t& link);
// The page, freed by the unit, is taken again: its DeletedLink need not be written.
void TakeHeldPage(Fileblock& fb, int key_number, int32_t page_no);

// A data-file write of the unit, held to its end: bytes at the start of record slot ref
// (a whole record, or a 4-byte DeletedLink); before, for a rewrite, the record as it was.
void HoldDataWrite(Fileblock& fb, int32_t ref, std::span<const uint8_t> bytes,
                   std::vector<uint8_t> before);
// The unit in progress holds data writes.
bool HoldsDataWrites(const Fileblock& fb);
// Reads record ref as the unit's held writes make it.
Status ReadThroughUnit(Fileblock& fb, int32_t ref, std::span<uint8_t> out);
// A rewrite of ref in the unit must keep the record's old bytes: it lay in the file
// before the unit and no held write of the unit has kept them yet.
bool RewriteNeedsBefore(const Fileblock& fb, int32_t ref);

}  // namespace store
