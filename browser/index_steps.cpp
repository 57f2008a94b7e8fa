#include "browser/index_steps.h"

#include <algorithm>

#include "browser/browser_settings.h"
#include "store/errors.h"

namespace browser {
namespace {

// Calls `call` until its error is not of the try-again kind, or the attempts run out.
template <typename Call>
void Retrying(Call call) {
  const int attempts = std::max<int>(1, Settings().lock_retry_count);
  for (int i = 0; i < attempts; ++i) {
    call();
    if (IsamErrorKind() != store::ErrorKind::kTryAgain) return;
  }
}

// The filter's verdict on the entry a step landed on. The filter may use the store, so
// the step's own result is put back afterwards.
bool Rejected(Fileblock* fileblock, int key_number, RecordRef ref, const std::string& key) {
  const bool success = IsamSuccess;
  const int16_t error = IsamError;
  const bool accepted = Settings().filter(fileblock, key_number, ref, key);
  IsamSuccess = success;
  IsamError = error;
  return !accepted;
}

bool Filtering() { return static_cast<bool>(Settings().filter); }

void Next(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  Retrying([&] { IndexNext(fb, key_number, ref, key); });
}

void Previous(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  Retrying([&] { IndexPrevious(fb, key_number, ref, key); });
}

}  // namespace

store::ErrorKind SearchStep(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  Retrying([&] { IndexSearch(fb, key_number, ref, key); });
  if (!Filtering() || !IsamSuccess) return IsamErrorKind();
  while (IsamSuccess && Rejected(fb, key_number, ref, key)) Next(fb, key_number, ref, key);
  if (IsamErrorKind() == store::ErrorKind::kExpected) IsamError = store::kErrNoKeyAbove;
  return IsamErrorKind();
}

store::ErrorKind NextStep(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  Next(fb, key_number, ref, key);
  if (!Filtering()) return IsamErrorKind();
  while (IsamSuccess && Rejected(fb, key_number, ref, key)) Next(fb, key_number, ref, key);
  return IsamErrorKind();
}

store::ErrorKind PreviousStep(Fileblock* fb, int key_number, RecordRef& ref, std::string& key) {
  Previous(fb, key_number, ref, key);
  if (!Filtering()) return IsamErrorKind();
  while (IsamSuccess && Rejected(fb, key_number, ref, key)) Previous(fb, key_number, ref, key);
  return IsamErrorKind();
}

store::ErrorKind FindEntryStep(Fileblock* fb, int key_number, RecordRef& ref, std::string& key,
                               int direction) {
  Retrying([&] { IndexFindEntry(fb, key_number, ref, key, direction); });
  if (!Filtering()) return IsamErrorKind();
  while (IsamSuccess && Rejected(fb, key_number, ref, key)) {
    if (direction == 0) {
      IsamSuccess = false;
      IsamError = store::kErrEntryAbsent;
      break;
    }
    if (direction > 0) {
      Next(fb, key_number, ref, key);
    } else {
      Previous(fb, key_number, ref, key);
    }
  }
  return IsamErrorKind();
}

}  // namespace browser
