// The walk over one index that the publishing commands share.
#include "tool/participant_walk.h"

#include <string>

#include "store/errors.h"
#include "tool/tool_session.h"

namespace tool {

bool WalkParticipants(Fileblock* fileblock, int key_number, std::ostream& err, int& skipped,
                      const std::function<void(const participant::ParticipantRecord&)>& visit) {
  // IndexNext steps on from the current position, so without the reset a walk could begin partway
  // through the index.
  IndexResetPosition(fileblock, key_number);
  if (!IsamSuccess) {
    err << "archery-tool: index " << key_number << " cannot be read: " << IsamErrorText(IsamError) << "\n";
    return false;
  }
  while (true) {
    RecordRef ref = 0;
    std::string key;
    IndexNext(fileblock, key_number, ref, key);
    if (!IsamSuccess) {
      // Running off the end arrives as a failed step with this code, so it is the loop's
      // successful exit. An empty index returns true without a single visit.
      if (IsamError == store::kErrNoNext) return true;
      err << "archery-tool: reading index " << key_number << " failed: " << IsamErrorText(IsamError) << "\n";
      return false;
    }
    participant::ParticipantRecord record;
    RecordRead(fileblock, ref, record.Bytes());
    // The read is tested first, because the status of a record that was not read means nothing.
    if (!IsamSuccess || record.Status() != 0) {
      err << "archery-tool: index " << key_number << " names record " << ref << ", which is "
          << (IsamSuccess ? std::string("deleted") : "unreadable: " + IsamErrorText(IsamError))
          << "; left out ('archery-tool check' tells more)\n";
      // Added to but never reset, so a caller can sum several walks in one counter.
      ++skipped;
      continue;
    }
    visit(record);
  }
}

}  // namespace tool
