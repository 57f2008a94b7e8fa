/*
 * Adds or deletes one participant while holding the store's lock and reports how far the change
 * got. Both paths build the keys, lock, start a ChangeUnit and run the shared step sequence;
 * Finished ends the unit on success, and otherwise the progress counts name the step that failed.
 * Steps the journal has not undone are then reversed, and only a failed reversal turns kFailed
 * into kLeftPartial.
 */
#include "tool/participant_changes.h"

#include "store/errors.h"

namespace tool {
namespace {

ChangeResult Failed(std::string step, int16_t error, RecordRef ref) {
  ChangeResult r;
  r.outcome = ChangeOutcome::kFailed;
  r.error = error;
  r.step = std::move(step);
  r.ref = ref;
  return r;
}

struct Unlock {
  ~Unlock() { StoreUnlockAll(); }
};

// In Save mode a failed step undid the whole unit, the participant's change with it
// (of kind undone); outside Save mode the steps done are reversed here.
bool UndoneByTheJournal(const participant::ParticipantProgress& progress) {
  return store::ErrorKindOf(progress.error) == store::ErrorKind::kUndone;
}

// The change's unit written (it writes only when no caller's unit holds it): a failure
// there undid the change.
ChangeResult Finished(participant::ChangeUnit& unit, RecordRef ref) {
  ChangeResult r;
  r.ref = ref;
  // IsamError is taken here, before the caller's Unlock makes another store call.
  if (!unit.End(true)) r = Failed("writing the change", IsamError, ref);
  return r;
}

}  // namespace

ChangeResult AddParticipant(Fileblock* fileblock, const participant::ParticipantRecord& record) {
  const participant::ParticipantKeys keys = participant::KeysOf(record);
  StoreLockAll();
  // Returns before Unlock exists, so a lock that was not obtained is not released.
  if (!IsamSuccess) return Failed("StoreLockAll", IsamError, 0);
  // Declared before the unit and so destroyed after it: the lock outlasts the unit on every
  // return.
  const Unlock unlock;

  const bool exists = participant::NameTaken(fileblock, keys);
  if (!IsamSuccess) return Failed("IndexHasEntry on index 1", IsamError, 0);
  if (exists) {
    ChangeResult r;
    r.outcome = ChangeOutcome::kNameExists;
    return r;
  }

  participant::ChangeUnit unit(fileblock);
  const participant::ParticipantProgress progress =
      participant::InsertParticipant(fileblock, record, keys, participant::PlainStep);
  if (progress.complete) return Finished(unit, progress.ref);
  // With record_done set and keys_done 2, the step reads "IndexInsert into index 3".
  ChangeResult r =
      Failed(progress.record_done ? "IndexInsert into index " + std::to_string(progress.keys_done + 1)
                                  : std::string("RecordInsert"),
             progress.error, progress.ref);
  // r already holds the first error, so the undo's own store calls cannot replace it.
  if (!UndoneByTheJournal(progress) && !participant::UndoInsert(fileblock, keys, progress)) {
    r.outcome = ChangeOutcome::kLeftPartial;
  }
  return r;
}

ChangeResult DeleteParticipant(Fileblock* fileblock, RecordRef ref, const participant::ParticipantRecord& record) {
  const participant::ParticipantKeys keys = participant::KeysOf(record);
  StoreLockAll();
  if (!IsamSuccess) return Failed("StoreLockAll", IsamError, ref);
  const Unlock unlock;

  participant::ChangeUnit unit(fileblock);
  const participant::ParticipantProgress progress = participant::RemoveParticipant(fileblock, ref, keys, participant::PlainStep);
  if (progress.complete) return Finished(unit, ref);
  // Entries go before the record: keys_done 5 means only RecordRemove can have failed.
  ChangeResult r = Failed(progress.keys_done < participant::kParticipantKeyCount
                              ? "IndexRemove from index " + std::to_string(progress.keys_done + 1)
                              : std::string("RecordRemove"),
                          progress.error, ref);
  if (!UndoneByTheJournal(progress) && !participant::UndoRemove(fileblock, keys, progress)) {
    r.outcome = ChangeOutcome::kLeftPartial;
  }
  return r;
}

}  // namespace tool
