// The frame shared by IndexInsert and IndexRemove.
#include <functional>

#include "store/internal/btree.h"
#include "store/internal/data_file.h"
#include "store/internal/journal.h"
#include "store/internal/page_pool.h"
#include "store/internal/save_unit.h"

namespace store {
namespace {

// The end of an index change in Save mode: every changed page and header written
// through and the index file committed, then the journal emptied (or replayed).
Status FinishIndexChange(Fileblock& fb, Status status, int16_t undone_error) {
  if (status.ok()) status = FlushPages(fb, false);
  if (status.ok()) status = WriteChangedHeaders(fb);
  if (status.ok()) status = fb.index.file->Commit();
  return JournalFinish(fb, status, undone_error);
}

}  // namespace

Status ChangeIndex(Fileblock& fb, int key_number, int delta, int16_t undone_error,
                   const std::function<Status(bool& done)>& change) {
  StoreDescriptor& index = fb.descriptors[key_number];
  STORE_RETURN_IF_ERROR(UnitTakesChanges(fb));
  STORE_RETURN_IF_ERROR(FirstChange(fb));
  BeginSaveOperation(fb, key_number);
  index.position_valid = false;
  bool done = false;
  Status status = change(done);
  if (InSaveUnit(fb)) {
    // The unit's end writes and commits; a failure here undoes the whole unit.
    if (status.ok() && done) {
      index.entry_count = static_cast<uint32_t>(static_cast<int64_t>(index.entry_count) + delta);
      index.header_changed = true;
    }
    return EndCallInUnit(fb, status, undone_error);
  }
  if (fb.save_mode && status.ok()) status = JournalCommit(fb);
  if (status.ok() && done) {
    index.entry_count = static_cast<uint32_t>(static_cast<int64_t>(index.entry_count) + delta);
    index.header_changed = true;
  }
  if (fb.save_mode) status = FinishIndexChange(fb, status, undone_error);
  return status;
}

}  // namespace store
