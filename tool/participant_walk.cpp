// The walk over one index that the publishing commands share.
#include "tool/participant_walk.h"

#include <string>

#include "store/errors.h"
#include "tool/key_text.h"
#include "tool/tool_session.h"

namespace tool {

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
  IndexResetPosition(fileblock, key_number);
  if (!IsamSuccess) {
    err << "archery-tool: index " << key_number << " cannot be read: " << IsamErrorText(IsamError) << "\n";
    return false;
  }
  std::int64_t reached = 0;  // live records the index led to, read or not
  const std::int64_t slots = std::int64_t{RecordCount(fileblock)} + DeletedRecordCount(fileblock);
  while (true) {
    RecordRef ref = 0;
    std::string key;
    IndexNext(fileblock, key_number, ref, key);
    if (!IsamSuccess) {
      if (IsamError != store::kErrNoNext) {
        err << "archery-tool: reading index " << key_number << " failed: " << IsamErrorText(IsamError) << "\n";
        return false;
      }
      break;
    }
    participant::ParticipantRecord record;
    RecordRead(fileblock, ref, record.Bytes());
    if (!IsamSuccess || record.Status() != 0) {
      err << "archery-tool: index " << key_number << " names record " << ref << ", which is "
          << (IsamSuccess ? std::string("deleted") : "unreadable: " + IsamErrorText(IsamError))
          << "; left out ('archery-tool check' tells more)\n";
      ++findings;
      // A slot of the data file that cannot be read is a participant the index led to.
      if (!IsamSuccess && ref >= 1 && ref <= slots) ++reached;
      continue;
    }
    ++reached;
    visit(record);
  }
  const std::string source = "index " + std::to_string(key_number) + " (" + std::string(IndexName(key_number)) + ")";
  if (TellCountDiffers(fileblock, source, reached, err)) ++findings;
  return true;
}

}  // namespace tool
