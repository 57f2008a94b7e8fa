// The three main-menu commands that change the fileblock: F2 adds a participant, Enter
// changes the one under the Browser's cursor, F3 deletes it.
//
// Each runs the participant form (participant_form.h; DefineParticipantForm must have
// run), holds the record store's write lock of the whole fileblock around its change
// (store_retrying.h), keeps the five indexes in step with the data record and keeps a
// second participant of the same name (index 1) out. Store calls go through the retry
// protocol; a failure is shown with ShowIsamError and ends the command, leaving the
// steps already done in place (Rebuild mends the indexes). They draw on the current
// console and return to the command loop, which calls Browse again: the Browser finds
// its place from AppState::current_ref and current_key.
//
// The fileblock must be the open participant fileblock.
#pragma once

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
void DeleteParticipant(Fileblock* fileblock);

}  // namespace app
