// F2 Add, Enter Modify and F3 Delete, and the store calls they make through the retry
// protocol.
#include "app/change_commands.h"

#include "app/app_state.h"
#include "app/dialogue.h"
#include "app/participant_form.h"
#include "app/retry_protocol.h"
#include "app/screen_layout.h"
#include "participant/participant.h"
#include "participant/participant_store.h"
#include "store/errors.h"
#include "text/entry_errors.h"

namespace app {
namespace {

constexpr int kUnchangedMs = 250;
constexpr int kMeantimeMs = 1000;

bool AskNameAgain() { return AskYesNo("The name already exists. Try again?", 'Y'); }

// A current entry the commands can work on: not none, and not a row a lock kept unread.
bool HaveCurrentRecord() { return State().current_ref > 0; }

// Ends the unit of a change (participant_store.h); true when the change stands. In Save
// mode a change that did not go through was undone whole, and the operator is told so
// after the failing step's own report: "The change was not made: " and the error's
// words. step_error is the IsamError of the step that failed (0 when none did).
bool FinishChange(participant::ChangeUnit& unit, bool complete, int step_error) {
  const bool written = unit.End(complete);
  if (complete && written) return true;
  if (!State().save_mode_flag) return false;  // no unit: the steps done stay done
  int error = step_error;
  if (!written) {
    error = IsamError;
    ShowIsamError(error);  // the unit's own writes, or its undo: no step reported it
  }
  if (error == store::kErrReplayFailed) {
    // The journal keeps the change, and the next open undoes it (or, when the changed
    // record reached the disk, finishes it).
    ShowNotice("The change is settled at the next start: please quit now", true, true);
  } else if (error == 0) {
    ShowNotice("The change was not made.", true, true);
  } else {
    ShowNotice("The change was not made: " + std::string(store::ErrorText(error)), true, true);
  }
  return false;
}

// Under the lock: the current record as it is on disk now must still be the one the
// operator started from, or another change came in between. When it is not (or cannot
// be read), the lock goes, the operator is told, and the result is false; a record
// changed meanwhile becomes the current record.
bool UnchangedOnDisk(Fileblock* fileblock, FileblockLock& lock) {
  AppState& state = State();
  participant::ParticipantRecord on_disk;
  RecordRead(fileblock, state.current_ref, on_disk.Bytes());
  const char* meantime = nullptr;
  if (!IsamSuccess) {
    meantime = "Record could not be read from disk.";
  } else if (on_disk.Status() != 0) {
    meantime = "The record has been erased in the meantime.";
  } else if (!participant::SameParticipant(on_disk, state.current_record)) {
    meantime = "The record has been changed in the meantime.";
    state.current_record = on_disk;
  } else {
    return true;
  }
  lock.Release();
  ShowTimedMessage(meantime, kMeantimeMs);
  return false;
}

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

    // A failure part-way: the wrapper has said why. In Save mode the unit undoes what was
    // already stored; otherwise it stays.
    participant::ChangeUnit unit(fileblock);
    const participant::ParticipantProgress progress =
        participant::InsertParticipant(fileblock, entered, keys, ReportingStep);
    if (FinishChange(unit, progress.complete, progress.error)) {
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
    // Changes kept after Esc skip the form's closing check of its required field (a click
    // can have left the first name empty): such a participant is not stored, and the form
    // opens again on what was typed.
    if (aborted && edited.FirstName().empty()) {
      ShowNotice(text::kMsgRequired, true, true);
      continue;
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

    if (!UnchangedOnDisk(fileblock, lock)) return;

    // In Save mode one unit: the record's rewrite reaches the disk after its new keys.
    participant::ChangeUnit unit(fileblock);
    const participant::ParticipantProgress progress =
        participant::ReplaceParticipant(fileblock, state.current_ref, edited, old_keys, new_keys, ReportingStep);
    const bool ok = FinishChange(unit, progress.complete, progress.error);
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
  // Shared operation, under the lock, as Modify does: another station may have changed
  // or erased the record since the Browser showed it, and its keys would then not be
  // these. Single-user nothing else changes the files.
  if (FileblockShared(fileblock) && !UnchangedOnDisk(fileblock, lock)) return;
  participant::ChangeUnit unit(fileblock);
  const participant::ParticipantProgress progress =
      participant::RemoveParticipant(fileblock, state.current_ref, keys, ReportingStep);
  // Outside Save mode a step that failed has shown its number already; a lock given up
  // has not, and the operator learns from the number that the record is still there. In
  // Save mode the undone change is reported instead.
  if (!FinishChange(unit, progress.complete, progress.error) && !state.save_mode_flag && state.lock_retry) {
    ShowIsamError(progress.error);
  }
}

}  // namespace app
