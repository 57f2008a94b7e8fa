// Reading every participant of the open fileblock in the order of one index, for the
// commands that write them out (results, print).
//
// An entry that names a deleted or unreadable record is told on err and left out
// (counted in `skipped`; 'archery-tool check' tells more). A walk that cannot go on
// (an index step fails) is told on err and returns false.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "participant/participant.h"
#include "store/isam.h"

namespace tool {

bool WalkParticipants(Fileblock* fileblock, int key_number, std::ostream& err, int& skipped,
                      const std::function<void(const participant::ParticipantRecord&)>& visit);

}  // namespace tool
