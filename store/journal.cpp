// Placeholder until the journal lands: Save mode writes through without journaling.
#include "store/journal.h"

namespace store {

SaveOperation BeginSaveOperation(const Fileblock& fb, int key_number) {
  SaveOperation op;
  op.key_number = key_number;
  // Copied by value, so later changes to the live descriptor leave this image at its starting
  // values. Nothing checks key_number here: it must already be a valid index into fb.descriptors,
  // where 0 is the data file.
  op.header_before = fb.descriptors[key_number];
  return op;
}
Status JournalPage(Fileblock&, SaveOperation&, IndexPage*) { return Status::Ok(); }
Status JournalHeader(Fileblock&, SaveOperation&, int32_t) { return Status::Ok(); }
Status JournalPageAllocated(Fileblock&, SaveOperation&, IndexPage*) { return Status::Ok(); }
Status JournalCommit(Fileblock&) { return Status::Ok(); }
Status JournalFinish(Fileblock&, Status result, int16_t) { return result; }
Status JournalReplay(Fileblock&) { return Status::Ok(); }

}  // namespace store
