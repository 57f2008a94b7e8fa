#include "browser/index_steps.h"

#include <algorithm>

#include "browser/browser_settings.h"

namespace browser {
namespace {

using store::ErrorKind;
using store::Status;

// Makes `call` until its error is not of the try-again kind, or the attempts run out.
template <typename Call>
Status Retrying(Call call) {
  const int attempts = std::max<int>(1, Settings().lock_retry_count);
  Status status;
  for (int i = 0; i < attempts; ++i) {
    call();
    status = IsamStatus();
    if (status.kind() != ErrorKind::kTryAgain) break;
  }
  return status;
}

// The filter's verdict on the entry a step landed on. The filter may use the store: the
// result of the step's own call is kept across it.
bool Rejected(Fileblock* fileblock, int key_number, RecordRef ref, const std::string& key) {
  const KeptIsamResult kept;
  return !Settings().filter(fileblock, key_number, ref, key);
}

bool Filtering() { return static_cast<bool>(Settings().filter); }

Status Next(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  return Retrying([&] { IndexNext(fb, key_number, ref, key); });
}

Status Previous(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  return Retrying([&] { IndexPrevious(fb, key_number, ref, key); });
}

}  // namespace

Status SearchStep(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  Status status = Retrying([&] { IndexSearch(fb, key_number, ref, key); });
  if (!Filtering() || !status.ok()) return status;
  while (status.ok() && Rejected(fb, key_number, ref, key)) status = Next(fb, key_number, ref, key);
  // The index ended: as a search that found nothing.
  if (status.kind() == ErrorKind::kExpected) return Status(store::kErrNoKeyAbove);
  return status;
}

Status NextStep(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  Status status = Next(fb, key_number, ref, key);
  if (!Filtering()) return status;
  while (status.ok() && Rejected(fb, key_number, ref, key)) status = Next(fb, key_number, ref, key);
  return status;
}

Status PreviousStep(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  Status status = Previous(fb, key_number, ref, key);
  if (!Filtering()) return status;
  while (status.ok() && Rejected(fb, key_number, ref, key)) status = Previous(fb, key_number, ref, key);
  return status;
}

Status FindEntryStep(Fileblock* fb, int key_number, RecordRef& ref, std::string& key, int direction) {
  Status status = Retrying([&] { IndexFindEntry(fb, key_number, ref, key, direction); });
  if (!Filtering()) return status;
  while (status.ok() && Rejected(fb, key_number, ref, key)) {
    if (direction == 0) return Status(store::kErrEntryAbsent);
    status = direction > 0 ? Next(fb, key_number, ref, key) : Previous(fb, key_number, ref, key);
  }
  return status;
}

}  // namespace browser
