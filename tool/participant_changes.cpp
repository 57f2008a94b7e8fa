#include "tool/participant_changes.h"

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

}  // namespace

ChangeResult AddParticipant(Fileblock* fileblock, const club::ParticipantRecord& record) {
  const club::ParticipantKeys keys = club::KeysOf(record);
  StoreLockAll();
  if (!IsamSuccess) return Failed("StoreLockAll", IsamError, 0);
  const Unlock unlock;

  const bool exists = club::NameTaken(fileblock, keys);
  if (!IsamSuccess) return Failed("IndexHasEntry on index 1", IsamError, 0);
  if (exists) {
    ChangeResult r;
    r.outcome = ChangeOutcome::kNameExists;
    return r;
  }

  const club::ParticipantProgress progress =
      club::InsertParticipant(fileblock, record, keys, club::PlainStep);
  if (progress.complete) {
    ChangeResult r;
    r.ref = progress.ref;
    return r;
  }
  ChangeResult r =
      Failed(progress.record_done ? "IndexInsert into index " + std::to_string(progress.keys_done + 1)
                                  : std::string("RecordInsert"),
             progress.error, progress.ref);
  if (!club::UndoInsert(fileblock, keys, progress)) r.outcome = ChangeOutcome::kLeftPartial;
  return r;
}

ChangeResult DeleteParticipant(Fileblock* fileblock, RecordRef ref, const club::ParticipantRecord& record) {
  const club::ParticipantKeys keys = club::KeysOf(record);
  StoreLockAll();
  if (!IsamSuccess) return Failed("StoreLockAll", IsamError, ref);
  const Unlock unlock;

  const club::ParticipantProgress progress = club::RemoveParticipant(fileblock, ref, keys, club::PlainStep);
  if (progress.complete) {
    ChangeResult r;
    r.ref = ref;
    return r;
  }
  ChangeResult r = Failed(progress.keys_done < club::kParticipantKeyCount
                              ? "IndexRemove from index " + std::to_string(progress.keys_done + 1)
                              : std::string("RecordRemove"),
                          progress.error, ref);
  if (!club::UndoRemove(fileblock, keys, progress)) r.outcome = ChangeOutcome::kLeftPartial;
  return r;
}

}  // namespace tool
