/*
 * Repeats record-store calls while a lock stops them and the operator agrees to go on. Retrying
 * loops on AbortOnLock, and the index walk and the change steps run through it, with outcomes
 * passed in IsamSuccess, IsamError and AppState::lock_retry. Taking the fileblock lock has its own
 * loop, which asks after any failure and leaves lock_retry alone.
 */
#include "app/retry_protocol.h"

#include "app/app_state.h"
#include "app/dialogue.h"
#include "store/errors.h"

namespace app {

bool AbortOnLock() {
  State().lock_retry = IsamErrorKind() == store::ErrorKind::kTryAgain;
  if (!State().lock_retry) return false;
  // On Yes this returns false with lock_retry still true, which is what sends Retrying round its
  // loop again.
  return !AskYesNo("A lock prevents access. Try again?", 'Y');
}

bool Retrying(const std::function<void()>& store_call) {
  do {
    store_call();
    if (AbortOnLock()) return false;
  } while (State().lock_retry);
  return true;
}

bool NextRecordInOrder(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key,
                       participant::ParticipantRecord& record) {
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

bool ReportingStep(const std::function<void()>& call) {
  if (!Retrying(call)) return false;
  if (IsamSuccess) return true;
  ShowIsamError(IsamError);
  return false;
}

bool LockFileblockRetrying() {
  for (;;) {
    StoreLockAll();
    if (IsamSuccess) return true;
    if (!AskYesNo("The file is presently in use. Try again?", 'Y')) return false;
  }
}

void FileblockLock::Release() {
  if (!held_) return;
  // Cleared before unlocking, so the destructor does nothing after an early Release.
  held_ = false;
  StoreUnlockAll();
}

}  // namespace app
