#include "app/next_record_in_order.h"

#include "app/lock_retry.h"
#include "store/errors.h"

namespace app {

bool NextRecordInOrder(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key,
                       club::ParticipantRecord& record) {
  const auto step = [&] { IndexNext(fileblock, key_number, ref, key); };
  if (!Retrying(step)) return false;
  bool result = true;
  if (!IsamSuccess && IsamError == store::kErrNoNext) {
    // At depth 0 again: the next step starts over at the first entry.
    if (!Retrying(step)) return false;
    result = false;
  }
  if (IsamSuccess) Retrying([&] { RecordRead(fileblock, ref, record.Bytes()); });
  return result;
}

}  // namespace app
