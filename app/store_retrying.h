// The record-store calls of the changing commands, each made through the retry protocol
// (lock_retry.h) and reporting its own failure.
//
// Every wrapper returns true when the call succeeded. False when the operator gave up at
// "A lock prevents access. Try again?" (nothing more is said; AppState::lock_retry is
// true) or when the call failed otherwise (the failure was shown with ShowIsamError).
// IsamError is left as the failing call set it. Keys are passed as ParticipantKey builds
// them; the wrappers store key 2 through ReverseSortKey.
//
// The fileblock must be open; the wrappers talk to the operator on the current console.
#pragma once

#include <functional>
#include <string_view>

#include "club/participant.h"
#include "store/isam.h"

namespace app {

// One store call through the retry protocol, its failure shown (a StoreStep,
// participant_store.h).
bool ReportingStep(const std::function<void()>& call);

bool StoreRecordRetrying(Fileblock* fileblock, const club::ParticipantRecord& record, RecordRef& ref);
bool RewriteRecordRetrying(Fileblock* fileblock, const club::ParticipantRecord& record, RecordRef ref);
bool EraseRecordRetrying(Fileblock* fileblock, RecordRef ref);
bool InsertKeyRetrying(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number);
bool RemoveKeyRetrying(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number);
// RemoveKeyRetrying with the old key, then, when that succeeded, InsertKeyRetrying with
// the new one; true only when both succeeded.
bool ReplaceKeyRetrying(Fileblock* fileblock, std::string_view old_key, std::string_view new_key,
                        RecordRef ref, int key_number);

// The write lock of the open fileblocks (StoreLockAll), asked for again while it is
// refused and "The file is presently in use. Try again?" [Y] is answered Yes. False
// when the operator answers No. Every path that got the lock ends with StoreUnlockAll.
bool LockFileblockRetrying();

// Holds the lock from a successful LockFileblockRetrying until Release or the end of
// the scope, whichever comes first.
class FileblockLock {
 public:
  FileblockLock() : held_(LockFileblockRetrying()) {}
  ~FileblockLock() { Release(); }
  FileblockLock(const FileblockLock&) = delete;
  FileblockLock& operator=(const FileblockLock&) = delete;

  bool held() const { return held_; }
  void Release();

 private:
  bool held_;
};

}  // namespace app
