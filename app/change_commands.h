// The three main-menu commands that change the fileblock: F2 adds a participant, Enter
// changes the one under the Browser's cursor, F3 deletes it.
//
// Each runs the participant form (participant_form.h; DefineParticipantForm must have
// run), holds the record store's write lock of the whole fileblock around its change
// (FileblockLock, below), keeps the five indexes in step with the data record and keeps a
// second participant of the same name (index 1) out. The calls that change the store (the
// record's insert, rewrite or delete, each key's insert and removal) and Add's test for a
// taken name go through the retry protocol (retry_protocol.h, ReportingStep); Modify's test for a
// taken name and its read of the record as it now is on disk are made once, under the
// write lock. A failure is shown (ShowIsamError, or a timed message for the re-read) and
// ends the command. In Save mode
// each change is one unit of the record store (participant_store.h), so a failure or a
// crash at any point leaves the participant wholly changed or not at all, and the
// operator is told "The change was not made: " with the error's words; outside Save
// mode the steps already done stay in place (Rebuild mends the indexes). They draw on the current
// console and return to the command loop, which calls Browse again: the Browser finds
// its place from AppState::current_ref and current_key.
//
// The fileblock must be the open participant fileblock.
#pragma once

#include "participant/participant.h"
#include "store/isam.h"

namespace app {

// F2. Reads AppState::key_number. After a participant was stored whole, current_ref is
// its reference and current_key its key in index key_number (as the index holds it);
// otherwise the state is left alone. The command loop then puts the Browser's current
// row to 0.
void AddParticipant(Fileblock* fileblock);

// Enter. Expects current_record and current_ref to be the Browser's current entry (a
// current_ref of 0 or below does nothing). After the change was stored whole,
// current_record holds it and current_key is its key in index key_number (as the index
// holds it), so that the Browser opens on it; when the record was changed on disk
// meanwhile, current_record holds the record as it now is there (the operator's changes
// are dropped). current_ref is left alone.
void ModifyParticipant(Fileblock* fileblock);

// F3. Expects current_record and current_ref as for Modify. Asks before deleting (default
// No). current_ref keeps the deleted record's reference: the Browser re-positions from it.
// A delete left part-way is told once: by the failing step's IsamError notice, or, when
// the operator gave up at a lock question, by an IsamError notice of its own.
void DeleteParticipant(Fileblock* fileblock);

}  // namespace app
