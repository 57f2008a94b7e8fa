// The Browser filter of the main list: while it is on, the Browser shows only the
// participants that pass AppState::filter_record (participant_match.h, PassesFilter).
//
// FilterAccepts is the FilterProc the Browser calls for every entry it steps on; it
// reads the entry's record into a buffer of its own (no retry protocol: an unreadable
// record is passed over) and never touches the application state but for reading the
// filter record.
#pragma once

#include <string>

#include "store/isam.h"

namespace app {

bool FilterAccepts(Fileblock* fileblock, int key_number, RecordRef ref, const std::string& key);

// On: FilterAccepts becomes the Browser's filter, and the scroll bar and the range ends
// are switched off (each would step through the whole filtered index). Off: no filter,
// the scroll bar on, the range ends kept unless the fileblock is shared.
void SetFiltering(bool on);

}  // namespace app
