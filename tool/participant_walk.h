// Reading every participant of the open fileblock in the order of one index, for the
// commands that write them out (results, print, season).
//
// An entry that names a deleted or unreadable record is told on err and left out; a walk
// that led to another number of participants than the data file holds (a damaged index:
// participants missing from it, or reached twice) is told on err with both numbers and
// what to do. Each of these counts one in `findings`: the output is not the whole of the
// participants. A walk that cannot go on (an index step fails) is told on err and returns
// false.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "participant/participant.h"
#include "store/isam.h"

namespace tool {

bool WalkParticipants(Fileblock* fileblock, int key_number, std::ostream& err, int& findings,
                      const std::function<void(const participant::ParticipantRecord&)>& visit);

// When `reached` (participants walked, and those unreadable) is not the data file's live
// count: tells it on err, naming `source` ("index 1 (Last Name)", "the data file's
// slots") and the advice, and returns true. `also` is appended to the advice.
bool TellCountDiffers(Fileblock* fileblock, std::string_view source, std::int64_t reached, std::ostream& err,
                      std::string_view also = {});

}  // namespace tool
