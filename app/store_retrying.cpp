/*
 * Makes store changes as steps that return true or false, with the talk to the operator done
 * inside. The record and key wrappers hand their store call to ReportingStep as a lambda, so it
 * can be run again after a lock. The outcome is read from the shared IsamSuccess and IsamError, so
 * another store call must not come between a step and that reading.
 */
#include "app/store_retrying.h"

#include <string>

#include "app/dialogue.h"
#include "app/lock_retry.h"
#include "club/participant_store.h"

namespace app {

bool ReportingStep(const std::function<void()>& call) {
  // False here means the operator gave up, so no error is shown on top.
  if (!Retrying(call)) return false;
  if (IsamSuccess) return true;
  ShowIsamError(IsamError);
  return false;
}

bool StoreRecordRetrying(Fileblock* fileblock, const club::ParticipantRecord& record, RecordRef& ref) {
  return ReportingStep([&] { RecordInsert(fileblock, ref, record.Bytes()); });
}

bool RewriteRecordRetrying(Fileblock* fileblock, const club::ParticipantRecord& record, RecordRef ref) {
  return ReportingStep([&] { RecordRewrite(fileblock, ref, record.Bytes()); });
}

bool EraseRecordRetrying(Fileblock* fileblock, RecordRef ref) {
  return ReportingStep([&] { RecordRemove(fileblock, ref); });
}

bool InsertKeyRetrying(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number) {
  const std::string stored = club::StoredKey(key, key_number);
  return ReportingStep([&] { IndexInsert(fileblock, key_number, ref, stored); });
}

bool RemoveKeyRetrying(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number) {
  // Reversed once: a retry after a lock removes the same entry.
  const std::string stored = club::StoredKey(key, key_number);
  return ReportingStep([&] { IndexRemove(fileblock, key_number, ref, stored); });
}

bool ReplaceKeyRetrying(Fileblock* fileblock, std::string_view old_key, std::string_view new_key,
                        RecordRef ref, int key_number) {
  // False does not prove the old entry is still there: if only the insert failed, it is already
  // removed.
  return RemoveKeyRetrying(fileblock, old_key, ref, key_number) &&
         InsertKeyRetrying(fileblock, new_key, ref, key_number);
}

bool LockFileblockRetrying() {
  for (;;) {
    StoreLockAll();
    if (IsamSuccess) return true;
    // Any failure of StoreLockAll leads to this question; IsamError is not looked at.
    if (!AskYesNo("The file is presently in use. Try again?", 'Y')) return false;
  }
}

void FileblockLock::Release() {
  if (!held_) return;
  // Cleared first, so the destructor does not unlock again after an explicit Release.
  held_ = false;
  StoreUnlockAll();
}

}  // namespace app
