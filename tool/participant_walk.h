// Reading every participant of the open fileblock in the order of one index, or of the
// data file's slots, for the commands that write them out (export, results, print,
// season).
//
// An entry that names a deleted or unreadable record is told on err and left out (in
// the order of the slots a deleted slot is passed by silently, an unreadable one told);
// a walk that led to another number of participants than the data file holds (a damaged
// index: participants missing from it, or reached twice) is told on err with both
// numbers and what to do. Each of these counts one in `findings`: the output is not the
// whole of the participants. A walk that cannot go on (an index step fails) is told on
// err and returns false.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "participant/participant.h"
#include "store/isam.h"

namespace tool {

// The order of the data file's slots one after another, which depends on no index.
inline constexpr int kSlotOrder = 0;

bool WalkParticipants(Fileblock* fileblock, int key_number, std::ostream& err, int& findings,
                      const std::function<void(const participant::ParticipantRecord&)>& visit);

// The walk in the order `order` (an index 1..5, or kSlotOrder) that visit or go_on can end
// early: visit gets each participant with its RecordRef and returns false to end the walk
// there; go_on (when given) is asked before each step and ends it the same way on false.
// A walk ended early returns true and checks no count. also: appended to the advice of a
// count that differs.
bool WalkParticipants(Fileblock* fileblock, int order, std::ostream& err, int& findings,
                      const std::function<bool(RecordRef, const participant::ParticipantRecord&)>& visit,
                      const std::function<bool()>& go_on, std::string_view also = {});

// When `reached` (participants walked, and those unreadable) is not the data file's live
// count: tells it on err, naming `source` ("index 1 (Last Name)", "the data file's
// slots") and the advice, and returns true. `also` is appended to the advice.
bool TellCountDiffers(Fileblock* fileblock, std::string_view source, std::int64_t reached, std::ostream& err,
                      std::string_view also = {});

}  // namespace tool
