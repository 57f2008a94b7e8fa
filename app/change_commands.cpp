#include "app/change_commands.h"

#include "app/app_state.h"
#include "app/dialogue.h"
#include "app/header_line.h"
#include "app/lock_retry.h"
#include "app/participant.h"
#include "app/participant_form.h"
#include "app/participant_store.h"
#include "app/store_retrying.h"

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
  ParticipantRecord entered;
  ClearParticipant(entered);
  for (;;) {
    if (!EditParticipant(entered, true, "Add Record", 0)) return;
    const ParticipantKeys keys = KeysOf(entered);
    FileblockLock lock;
    if (!lock.held()) return;

    bool taken = false;
    if (!Retrying([&] { taken = NameTaken(fileblock, keys); })) return;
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
    const ParticipantProgress progress = InsertParticipant(fileblock, entered, keys, ReportingStep);
    if (progress.complete) {
      state.current_ref = progress.ref;
      state.current_key = StoredKey(keys[state.key_number], state.key_number);
    }
    return;
  }
}

void ModifyParticipant(Fileblock* fileblock) {
  AppState& state = State();
  if (!HaveCurrentRecord()) return;
  ShowHeaderLine(" Modify ");
  ParticipantRecord edited = state.current_record;
  for (;;) {
    const bool aborted = !EditParticipant(edited, true, "Modifying", state.current_ref);
    bool unchanged = SameParticipant(state.current_record, edited);
    if (aborted && !unchanged) unchanged = AskYesNo("Ignore changes to record?", 'N');
    if (unchanged) {
      ShowTimedMessage("Files not changed.", kUnchangedMs);
      return;
    }

    FileblockLock lock;
    if (!lock.held()) return;
    const ParticipantKeys old_keys = KeysOf(state.current_record);
    const ParticipantKeys new_keys = KeysOf(edited);
    if (new_keys[kKeyLastName] != old_keys[kKeyLastName]) {
      const bool taken = IndexHasEntry(fileblock, kKeyLastName, state.current_ref, new_keys[kKeyLastName]);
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
    ParticipantRecord on_disk;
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
    if (!SameParticipant(on_disk, state.current_record)) {
      lock.Release();
      ShowTimedMessage("The record has been changed in the meantime.", kMeantimeMs);
      state.current_record = on_disk;
      return;
    }

    bool ok = RewriteRecordRetrying(fileblock, edited, state.current_ref);
    for (int n = 1; ok && n <= kParticipantKeyCount; ++n) {
      if (new_keys[n] == old_keys[n]) continue;
      ok = ReplaceKeyRetrying(fileblock, old_keys[n], new_keys[n], state.current_ref, n);
    }
    lock.Release();
    if (ok) {
      state.current_record = edited;
      // The entry now stands under its new key: the Browser looks for it there.
      state.current_key = StoredKey(new_keys[state.key_number], state.key_number);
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
  const ParticipantKeys keys = KeysOf(state.current_record);
  FileblockLock lock;
  if (!lock.held()) return;
  const ParticipantProgress progress = RemoveParticipant(fileblock, state.current_ref, keys, ReportingStep);
  // Said again after the failing step's own report (a lock given up made none).
  if (!progress.complete) ShowIsamError(IsamError);
}

}  // namespace app
