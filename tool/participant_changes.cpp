#include "tool/participant_changes.h"

#include <array>

namespace tool {
namespace {

using Keys = std::array<std::string, app::kParticipantKeyCount + 1>;  // [1..5]

Keys StoredKeys(const app::ParticipantRecord& record) {
  Keys keys;
  for (int n = 1; n <= app::kParticipantKeyCount; ++n) keys[n] = StoredParticipantKey(record, n);
  return keys;
}

ChangeResult Failed(std::string step, RecordRef ref) {
  ChangeResult r;
  r.outcome = ChangeOutcome::kFailed;
  r.error = IsamError;
  r.step = std::move(step);
  r.ref = ref;
  return r;
}

}  // namespace

std::string StoredParticipantKey(const app::ParticipantRecord& record, int key_number) {
  const std::string key = app::ParticipantKey(record, key_number);
  return key_number == app::kKeyTotalScore ? app::ReverseSortKey(key, 5) : key;
}

ChangeResult AddParticipant(Fileblock* fileblock, const app::ParticipantRecord& record) {
  const Keys keys = StoredKeys(record);
  StoreLockAll();
  if (!IsamSuccess) return Failed("StoreLockAll", 0);
  struct Unlock {
    ~Unlock() { StoreUnlockAll(); }
  } unlock;

  // Index 1 allows no duplicates: only the key counts, not the reference.
  const bool exists = IndexHasEntry(fileblock, app::kKeyLastName, 0, keys[app::kKeyLastName]);
  if (!IsamSuccess) return Failed("IndexHasEntry on index 1", 0);
  if (exists) {
    ChangeResult r;
    r.outcome = ChangeOutcome::kNameExists;
    return r;
  }

  RecordRef ref = 0;
  RecordInsert(fileblock, ref, record.Bytes());
  if (!IsamSuccess) return Failed("RecordInsert", 0);
  for (int n = 1; n <= app::kParticipantKeyCount; ++n) {
    IndexInsert(fileblock, n, ref, keys[n]);
    if (IsamSuccess) continue;
    ChangeResult r = Failed("IndexInsert into index " + std::to_string(n), ref);
    bool undone = true;
    for (int back = n - 1; back >= 1; --back) {
      IndexRemove(fileblock, back, ref, keys[back]);
      undone = undone && IsamSuccess;
    }
    RecordRemove(fileblock, ref);
    undone = undone && IsamSuccess;
    if (!undone) r.outcome = ChangeOutcome::kLeftPartial;
    return r;
  }
  ChangeResult r;
  r.ref = ref;
  return r;
}

ChangeResult DeleteParticipant(Fileblock* fileblock, RecordRef ref, const app::ParticipantRecord& record) {
  const Keys keys = StoredKeys(record);
  StoreLockAll();
  if (!IsamSuccess) return Failed("StoreLockAll", ref);
  struct Unlock {
    ~Unlock() { StoreUnlockAll(); }
  } unlock;

  int removed = 0;
  std::string step;
  for (int n = 1; n <= app::kParticipantKeyCount; ++n) {
    IndexRemove(fileblock, n, ref, keys[n]);
    if (!IsamSuccess) {
      step = "IndexRemove from index " + std::to_string(n);
      break;
    }
    removed = n;
  }
  if (removed == app::kParticipantKeyCount) {
    RecordRemove(fileblock, ref);
    if (IsamSuccess) {
      ChangeResult r;
      r.ref = ref;
      return r;
    }
    step = "RecordRemove";
  }
  ChangeResult r = Failed(step, ref);
  bool undone = true;
  for (int n = 1; n <= removed; ++n) {
    IndexInsert(fileblock, n, ref, keys[n]);
    undone = undone && IsamSuccess;
  }
  if (!undone) r.outcome = ChangeOutcome::kLeftPartial;
  return r;
}

}  // namespace tool
