// The key check of an open that replays a journal: every entry that the journal's
// before-images name, now back in its index, must be the key its record gives.
//
// A Save-mode unit that rewrote a record can be cut off by a crash after the record's
// new bytes reached the device and before its journal was emptied (save_unit.h); the
// replay then restores the record's old keys under its new bytes. The old entries were
// in the before-images of the pages they were removed from, so the check meets them.
// Every other entry a before-image names was in the index before the unit, with its
// record unchanged, and passes.
//
// The key builder is the caller's (SetReplayKeyCheck in isam.h), the same as the
// rebuild's; keys are compared in their stored form (StoredIndexKey). Without a key
// builder nothing is checked.
//
// A difference on a live record is such a change, which the check finishes: the stale
// entries go and the record's keys come in, as one unit that continues the replayed one
// (journal.h, JournalReplay), so the participant stands whole in its new form and the
// open goes on. The record on the device is the one the unit wrote last (its rewrite is
// the unit's last data write), and every other change of the unit is undone already.
//
// Where that cannot be done (an entry naming a slot the data file lacks or a deleted
// record, a stale entry that is not there to remove, a new key another record holds in an
// index without duplicates, a write of the finishing unit failing) the check marks the
// fileblock unclean (UpdateFlag 1, committed) and writes kJournalMarkCutChange as the
// journal's first byte, so that a verifier can name the cause, and gives kErrNotClosed:
// this open and every later one refuse it until it is rebuilt. An I/O error on the way
// gives kErrReplayFailed (the journal then waits, and the next open replays and checks
// again).
#pragma once

#include <span>
#include <string>

#include "store/isam.h"
#include "store/internal/journal.h"

namespace store {

// The key builder of every later check (SetReplayKeyCheck); an empty function: none.
void SetReplayKeyBuilder(BuildKeyProc build_key);
// The check for fb, or an empty function when no key builder is set.
ReplayCheck ReplayKeyCheck(Fileblock& fb);

// The key of index key_number for a record as its index stores it: built by build_key,
// cut to the longest key, and for the Total Score index (2) of the participant
// fileblock passed through ReverseSortKey. built, when given, receives the key as built.
std::string StoredIndexKey(const BuildKeyProc& build_key, std::span<const uint8_t> record,
                           int key_number, std::string* built = nullptr);

}  // namespace store
