// The retry protocol of the commands' record-store calls, and what goes through it: a
// change's store steps, the write lock of the fileblock, and the walk of an index record
// by record.
//
// A call that ends with an error of kind try again (a lock, or a drive that is not
// ready) asks "A lock prevents access. Try again?" [Y]: Yes makes the call again, No
// abandons the whole command, which then returns to the Browser without a further
// message. After the loop the caller tests IsamSuccess as usual; AppState::lock_retry
// (app_state.h) tells whether the operator gave up. The questions are asked on the
// message line (dialogue.h).
#pragma once

#include <functional>
#include <string>

#include "participant/participant.h"
#include "store/isam.h"

namespace app {

// Sets AppState::lock_retry to whether the last store call ended with an error of kind
// try again. When it did, asks whether to try again: true (abandon) on No, false on
// Yes. Otherwise false.
bool AbortOnLock();

// Makes the store call, and again while it stops on a lock and the operator asks to
// try again. False when the operator gave up (lock_retry stays true); true otherwise,
// whatever IsamSuccess then says. The call fires once per try and may make any store
// call.
bool Retrying(const std::function<void()>& store_call);

// One store call of a change through the retry protocol, its failure shown with
// ShowIsamError (a participant::StoreStep, participant/participant_store.h). True when
// the call succeeded; false when the operator gave up at the lock question (nothing more
// is said; AppState::lock_retry is true) or when the call failed otherwise. IsamError is
// left as the failing call set it.
bool ReportingStep(const std::function<void()>& call);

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

// Walks an index of the participant fileblock record by record, in index order,
// through the retry protocol (the search and the printed lists): steps index key_number
// to its next entry (ref and key: the entry reached last, as IndexNext takes and gives
// them) and reads that entry's record into `record`.
//
// Passing the end of the index (kErrNoNext) steps once more, which brings the index to
// its first entry, reads that record, and returns false. False also when the operator
// gave up at a lock question during a step. True otherwise, even after another failure:
// the caller tests IsamSuccess, and AppState::lock_retry to know whether the operator
// gave up (also possible during the read, which then returns what the step gave).
bool NextRecordInOrder(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key,
                       participant::ParticipantRecord& record);

}  // namespace app
