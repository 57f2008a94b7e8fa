#include "app/change_commands.h"

#include "app/app_state.h"
#include "app/dialogue.h"
#include "app/header_line.h"
#include "app/lock_retry.h"
#include "app/participant_form.h"
#include "app/store_retrying.h"
#include "club/participant.h"
#include "club/participant_store.h"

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
  club::ParticipantRecord entered;
  club::ClearParticipant(entered);
  for (;;) {
    if (!EditParticipant(entered, true, "Add Record", 0)) return;
    const club::ParticipantKeys keys = club::KeysOf(entered);
    FileblockLock lock;
    if (!lock.held()) return;

    bool taken = false;
    if (!Retrying([&] { taken = club::NameTaken(fileblock, keys); })) return;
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
    const club::ParticipantProgress progress = club::InsertParticipant(fileblock, entered, keys, ReportingStep);
    if (progress.complete) {
      state.current_ref = progress.ref;
      state.current_key = club::StoredKey(keys[state.key_number], state.key_number);
    }
    return;
  }
}

void ModifyParticipant(Fileblock* fileblock) {
  AppState& state = State();
  if (!HaveCurrentRecord()) return;
  ShowHeaderLine(" Modify ");
  club::ParticipantRecord edited = state.current_record;
  for (;;) {
    const bool aborted = !EditParticipant(edited, true, "Modifying", state.current_ref);
    bool unchanged = club::SameParticipant(state.current_record, edited);
    if (aborted && !unchanged) unchanged = AskYesNo("Ignore changes to record?", 'N');
    if (unchanged) {
      ShowTimedMessage("Files not changed.", kUnchangedMs);
      return;
    }

    FileblockLock lock;
    if (!lock.held()) return;
    const club::ParticipantKeys old_keys = club::KeysOf(state.current_record);
    const club::ParticipantKeys new_keys = club::KeysOf(edited);
    if (new_keys[club::kKeyLastName] != old_keys[club::kKeyLastName]) {
      const bool taken = IndexHasEntry(fileblock, club::kKeyLastName, state.current_ref, new_keys[club::kKeyLastName]);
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
    club::ParticipantRecord on_disk;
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
    if (!club::SameParticipant(on_disk, state.current_record)) {
      lock.Release();
      ShowTimedMessage("The record has been changed in the meantime.", kMeantimeMs);
      state.current_record = on_disk;
      return;
    }

    bool ok = RewriteRecordRetrying(fileblock, edited, state.current_ref);
    for (int n = 1; ok && n <= club::kParticipantKeyCount; ++n) {
      if (new_keys[n] == old_keys[n]) continue;
      ok = ReplaceKeyRetrying(fileblock, old_keys[n], new_keys[n], state.current_ref, n);
    }
    lock.Release();
    if (ok) {
      state.current_record = edited;
      // The entry now stands under its new key: the Browser looks for it there.
      state.current_key = club::StoredKey(new_keys[state.key_number], state.key_number);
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
  const club::ParticipantKeys keys = club::KeysOf(state.current_record);
  FileblockLock lock;
  if (!lock.held()) return;
  const club::ParticipantProgress progress = club::RemoveParticipant(fileblock, state.current_ref, keys, ReportingStep);
  // Said again after the failing step's own report (a lock given up made none).
  if (!progress.complete) ShowIsamError(IsamError);
}

}  // namespace app
