// The common end of IndexInsert and IndexRemove in Save mode.
#include "store/internal/btree.h"
#include "store/internal/data_file.h"
#include "store/internal/journal.h"
#include "store/internal/page_pool.h"

namespace store {

Status FinishIndexChange(Fileblock& fb, Status status, int16_t undone_error) {
  if (status.ok()) status = FlushPages(fb, false);
  if (status.ok()) status = WriteChangedHeaders(fb);
  if (status.ok()) status = fb.index.file->Commit();
  return JournalFinish(fb, status, undone_error);
}

}  // namespace store
