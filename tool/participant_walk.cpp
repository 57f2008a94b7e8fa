// The walk over one index that the publishing commands share.
#include "tool/participant_walk.h"

#include <string>

#include "store/errors.h"
#include "tool/key_text.h"
#include "tool/tool_session.h"

namespace tool {

// Steps through the participants either by an index or by counting up the data file's slot
// numbers, and hands each live record to a callback. The overload with the plain callback wraps it
// in one that returns true every time and passes an empty go_on, so both share one loop. That loop
// counts the records it reached, and only when the order runs out does it hand the count to
// TellCountDiffers for comparison with RecordCount. Store calls report whether they worked through
// IsamSuccess and IsamError.
bool TellCountDiffers(Fileblock* fileblock, std::string_view source, std::int64_t reached, std::ostream& err,
                      std::string_view also) {
  const std::int32_t live = RecordCount(fileblock);
  if (!IsamSuccess || reached == live) return false;
  err << "archery-tool: " << source << " led to " << reached << (reached == 1 ? " participant" : " participants")
      << " where the data file holds " << live << ": " << (reached < live ? "participants are left out" : "some come twice")
      << " ('archery-tool check' tells more; 'archery-tool rebuild' makes the indexes anew from the data file" << also
      << ")\n";
  return true;
}

bool WalkParticipants(Fileblock* fileblock, int key_number, std::ostream& err, int& findings,
                      const std::function<void(const participant::ParticipantRecord&)>& visit) {
  return WalkParticipants(
      fileblock, key_number, err, findings,
      [&visit](RecordRef, const participant::ParticipantRecord& record) {
        visit(record);
        return true;
      },
      {});
}

bool WalkParticipants(Fileblock* fileblock, int order, std::ostream& err, int& findings,
                      const std::function<bool(RecordRef, const participant::ParticipantRecord&)>& visit,
                      const std::function<bool()>& go_on, std::string_view also) {
  const bool by_slots = order == kSlotOrder;
  if (!by_slots) {
    IndexResetPosition(fileblock, order);
    if (!IsamSuccess) {
      err << "archery-tool: index " << order << " cannot be read: " << IsamErrorText(IsamError) << "\n";
      return false;
    }
  }
  std::int64_t reached = 0;  // live records the order led to, read or not
  // Live and deleted records together fill the slots: 38 live and 2 deleted make 40, and next_slot
  // then yields 1 to 40.
  const std::int64_t slots = std::int64_t{RecordCount(fileblock)} + DeletedRecordCount(fileblock);
  RecordRef next_slot = 0;
  while (true) {
    if (go_on && !go_on()) return true;
    RecordRef ref = 0;
    if (by_slots) {
      if (next_slot >= slots) break;
      ref = ++next_slot;
    } else {
      std::string key;
      IndexNext(fileblock, order, ref, key);
      if (!IsamSuccess) {
        // kErrNoNext is the ordinary end of an index; another error means the rest cannot be
        // reached.
        if (IsamError != store::kErrNoNext) {
          err << "archery-tool: reading index " << order << " failed: " << IsamErrorText(IsamError) << "\n";
          return false;
        }
        break;
      }
    }
    participant::ParticipantRecord record;
    RecordRead(fileblock, ref, record.Bytes());
    // Deleted slots are expected here, whereas an index entry that names a deleted record falls
    // through to the message below.
    if (by_slots && IsamSuccess && record.Status() != 0) continue;  // a deleted slot
    if (!IsamSuccess || record.Status() != 0) {
      err << "archery-tool: "
          << (by_slots ? "the data file's slot " + std::to_string(ref)
                       : "index " + std::to_string(order) + " names record " + std::to_string(ref) + ", which")
          << " is " << (IsamSuccess ? std::string("deleted") : "unreadable: " + IsamErrorText(IsamError))
          << "; left out ('archery-tool check' tells more)\n";
      ++findings;
      // A slot of the data file that cannot be read is a participant the order led to.
      if (!IsamSuccess && ref >= 1 && ref <= slots) ++reached;
      continue;
    }
    ++reached;
    // Leaves before the count is compared, because a partial count would be told as missing
    // participants.
    if (!visit(ref, record)) return true;
  }
  const std::string source = by_slots ? std::string("the data file's slots")
                                      : "index " + std::to_string(order) + " (" + std::string(IndexName(order)) + ")";
  if (TellCountDiffers(fileblock, source, reached, err, also)) ++findings;
  return true;
}

}  // namespace tool
