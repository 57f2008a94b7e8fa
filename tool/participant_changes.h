// Adding and deleting one participant in the fileblock, in the application's sequences
// (participant/participant_store.h, shared with the interactive commands):
//
//   add     the five keys built; the fileblock locked; index 1 asked for the name
//           (IndexHasEntry); RecordInsert; IndexInsert of keys 1..5 in order, key 2
//           through ReverseSortKey; unlocked
//   delete  the five keys built from the stored record; locked; IndexRemove of keys
//           1..5 in order (key 2 through ReverseSortKey); RecordRemove; unlocked
//
// Unlike the interactive commands, a store failure part-way is undone here: the steps
// already done are reversed (entries removed or put back, the record removed), so a
// participant is either wholly in the fileblock or not at all. When even the undo fails
// the result says so and which record is left incomplete (check shows it, rebuild mends
// it). In Save mode each change is one unit of the record store (participant::ChangeUnit,
// inside the caller's unit when there is one): a failing step undoes it whole by the
// journal, and nothing is reversed here.
//
// The handle must be open; no other store call may run meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "participant/participant.h"
#include "participant/participant_store.h"
#include "store/isam.h"

namespace tool {

enum class ChangeOutcome {
  kDone,
  kNameExists,   // add: index 1 holds the name already; nothing written
  kFailed,       // a store call failed; what the change did was undone
  kLeftPartial,  // a store call failed and the undo failed too
};

struct ChangeResult {
  ChangeOutcome outcome = ChangeOutcome::kDone;
  int16_t error = 0;     // the IsamError of the failing call
  std::string step;      // the failing call in words, e.g. "IndexInsert into index 3"
  RecordRef ref = 0;     // the record added or deleted
};

// The key as index key_number stores it (key 2 through ReverseSortKey).
using participant::StoredParticipantKey;

ChangeResult AddParticipant(Fileblock* fileblock, const participant::ParticipantRecord& record);
// record: the participant as stored at ref (its keys are the ones removed).
ChangeResult DeleteParticipant(Fileblock* fileblock, RecordRef ref, const participant::ParticipantRecord& record);

}  // namespace tool
