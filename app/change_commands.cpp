// F2 Add, Enter Modify and F3 Delete, and the store calls they make through the retry
// protocol.
#include "app/change_commands.h"

#include "app/dialogue.h"
#include "app/participant_form.h"
#include "participant/participant.h"
#include "participant/participant_store.h"

namespace app {
namespace {

constexpr int kUnchangedMs = 250;
constexpr int kMeantimeMs = 1000;

bool AskNameAgain() { return AskYesNo("The name already exists. Try again?", 'Y'); }

// A current entry the commands can work on: not none, and not a row a lock kept unread.
bool HaveCurrentRecord() { return State().current_ref > 0; }

}  // namespace

void AddParticipant(Fileblock* fileblock) {
  AppState& state = State();
  ShowHeaderLine(" New Entry ");
  participant::ParticipantRecord entered;
  participant::ClearParticipant(entered);
  for (;;) {
    if (!EditParticipant(entered, true, "Add Record", 0)) return;
    const participant::ParticipantKeys keys = participant::KeysOf(entered);
    FileblockLock lock;
    if (!lock.held()) return;

    bool taken = false;
    if (!Retrying([&] { taken = participant::NameTaken(fileblock, keys); })) return;
    if (!IsamSuccess) {
      ShowIsamError(IsamError);
      return;
    }
    if (taken) {
      lock.Release();
      if (AskNameAgain()) continue;  // back to the form with what was typed
      return;
    }

    // A failure part-way leaves what was already stored; the wrapper has said why.
    const participant::ParticipantProgress progress =
        participant::InsertParticipant(fileblock, entered, keys, ReportingStep);
    if (progress.complete) {
      state.current_ref = progress.ref;
      state.current_key = participant::StoredKey(keys[state.key_number], state.key_number);
    }
    return;
  }
}

void ModifyParticipant(Fileblock* fileblock) {
  AppState& state = State();
  if (!HaveCurrentRecord()) return;
  ShowHeaderLine(" Modify ");
  participant::ParticipantRecord edited = state.current_record;
  for (;;) {
    const bool aborted = !EditParticipant(edited, true, "Modifying", state.current_ref);
    bool unchanged = participant::SameParticipant(state.current_record, edited);
    if (aborted && !unchanged) unchanged = AskYesNo("Ignore changes to record?", 'N');
    if (unchanged) {
      ShowTimedMessage("Files not changed.", kUnchangedMs);
      return;
    }

    FileblockLock lock;
    if (!lock.held()) return;
    const participant::ParticipantKeys old_keys = participant::KeysOf(state.current_record);
    const participant::ParticipantKeys new_keys = participant::KeysOf(edited);
    if (new_keys[participant::kKeyLastName] != old_keys[participant::kKeyLastName]) {
      const bool taken =
          IndexHasEntry(fileblock, participant::kKeyLastName, state.current_ref, new_keys[participant::kKeyLastName]);
      if (!IsamSuccess) {
        ShowIsamError(IsamError);
        return;
      }
      if (taken) {
        lock.Release();
        if (AskNameAgain()) continue;  // back to the form with the record as edited
        return;
      }
    }

    // Under the lock: the record as it is on disk now must still be the one the
    // operator started from, or another change came in between.
    participant::ParticipantRecord on_disk;
    RecordRead(fileblock, state.current_ref, on_disk.Bytes());
    if (!IsamSuccess) {
      lock.Release();
      ShowTimedMessage("Record could not be read from disk.", kMeantimeMs);
      return;
    }
    if (on_disk.Status() != 0) {
      lock.Release();
      ShowTimedMessage("The record has been erased in the meantime.", kMeantimeMs);
      return;
    }
    if (!participant::SameParticipant(on_disk, state.current_record)) {
      lock.Release();
      ShowTimedMessage("The record has been changed in the meantime.", kMeantimeMs);
      state.current_record = on_disk;
      return;
    }

    bool ok = RewriteRecordRetrying(fileblock, edited, state.current_ref);
    for (int n = 1; ok && n <= participant::kParticipantKeyCount; ++n) {
      if (new_keys[n] == old_keys[n]) continue;
      ok = ReplaceKeyRetrying(fileblock, old_keys[n], new_keys[n], state.current_ref, n);
    }
    lock.Release();
    if (ok) {
      state.current_record = edited;
      // The entry now stands under its new key: the Browser looks for it there.
      state.current_key = participant::StoredKey(new_keys[state.key_number], state.key_number);
    }
    return;
  }
}

void DeleteParticipant(Fileblock* fileblock) {
  AppState& state = State();
  if (!HaveCurrentRecord()) return;
  ShowHeaderLine(" Deleting ");
  ShowParticipant(state.current_record, "Deleting", state.current_ref);
  if (!AskYesNo("Should the record really be deleted?", 'N')) return;
  const participant::ParticipantKeys keys = participant::KeysOf(state.current_record);
  FileblockLock lock;
  if (!lock.held()) return;
  const participant::ParticipantProgress progress =
      participant::RemoveParticipant(fileblock, state.current_ref, keys, ReportingStep);
  // Said again after the failing step's own report (a lock given up made none).
  if (!progress.complete) ShowIsamError(IsamError);
}

// ---- Store calls through the retry protocol ----

bool ReportingStep(const std::function<void()>& call) {
  if (!Retrying(call)) return false;
  if (IsamSuccess) return true;
  ShowIsamError(IsamError);
  return false;
}

bool RewriteRecordRetrying(Fileblock* fileblock, const participant::ParticipantRecord& record, RecordRef ref) {
  return ReportingStep([&] { RecordRewrite(fileblock, ref, record.Bytes()); });
}

bool InsertKeyRetrying(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number) {
  const std::string stored = participant::StoredKey(key, key_number);
  return ReportingStep([&] { IndexInsert(fileblock, key_number, ref, stored); });
}

bool RemoveKeyRetrying(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number) {
  // Reversed once: a retry after a lock removes the same entry.
  const std::string stored = participant::StoredKey(key, key_number);
  return ReportingStep([&] { IndexRemove(fileblock, key_number, ref, stored); });
}

bool ReplaceKeyRetrying(Fileblock* fileblock, std::string_view old_key, std::string_view new_key,
                        RecordRef ref, int key_number) {
  return RemoveKeyRetrying(fileblock, old_key, ref, key_number) &&
         InsertKeyRetrying(fileblock, new_key, ref, key_number);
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
  held_ = false;
  StoreUnlockAll();
}

}  // namespace app
