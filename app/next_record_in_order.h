// Walking an index of the participant fileblock record by record, in index order,
// through the retry protocol (lock_retry.h). Used by the search and the printed lists.
#pragma once

#include <string>

#include "club/participant.h"
#include "store/isam.h"

namespace app {

// Steps index key_number to its next entry (ref and key: the entry reached last, as
// IndexNext takes and gives them) and reads that entry's record into `record`.
//
// Passing the end of the index (10250) steps once more, which brings the index to its
// first entry, reads that record, and returns false. False also when the operator gave
// up at a lock question during a step. True otherwise, even after another failure:
// the caller tests IsamSuccess, and AppState::lock_retry to know whether the operator
// gave up (also possible during the read, which then returns what the step gave).
bool NextRecordInOrder(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key,
                       club::ParticipantRecord& record);

}  // namespace app
