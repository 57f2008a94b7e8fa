/*
 * Runs a participant's record and index calls as fixed sequences, each call handed to a StoreStep,
 * and keeps count of what went through. A step that returns false ends the sequence, and the
 * progress returned then tells UndoInsert or UndoRemove how much to reverse. Keys travel between
 * these functions in plain form and are converted just before the index call, so passing in an
 * already stored key 2 would reverse it twice. IsamSuccess and IsamError are shared by the store
 * calls and have to be read before the next one.
 */
#include "participant/participant_store.h"

#include <cstring>

namespace participant {
namespace {

ParticipantProgress Stopped(ParticipantProgress progress) {
  progress.error = IsamError;
  return progress;
}

}  // namespace

// The result owns its strings, so keys taken before an edit still serve as old_keys once the
// record has changed.
ParticipantKeys KeysOf(const ParticipantRecord& record) {
  ParticipantKeys keys;
  for (int n = 1; n <= kParticipantKeyCount; ++n)
    keys.key[static_cast<std::size_t>(n)] = ParticipantKey(record, n);
  return keys;
}

std::string StoredKey(std::string_view key, int key_number) {
  // "  123" becomes DF DF CE CD C7 and "   99" becomes DF DF DF C6 C1; CE sorts below DF, so 123
  // is listed before 99.
  if (key_number == kKeyTotalScore) return ReverseSortKey(key, store::kReversedKeyLength);
  return std::string(key);
}

std::string StoredParticipantKey(const ParticipantRecord& record, int key_number) {
  return StoredKey(ParticipantKey(record, key_number), key_number);
}

StoredParticipantKeys::StoredParticipantKeys(const ParticipantRecord& record) {
  for (int k = 1; k <= kParticipantKeyCount; ++k) {
    char* out = bytes_[static_cast<std::size_t>(k - 1)].data();
    std::size_t n = ParticipantKeyInto(record, k, out);
    if (k == kKeyTotalScore) {
      char plain[kMaxParticipantKey];
      // The reversal writes to out, so its input is first copied aside to keep source and
      // destination apart.
      std::memcpy(plain, out, n);
      n = store::ReverseSortKeyInto(std::string_view(plain, n), store::kReversedKeyLength, out);
    }
    views_[static_cast<std::size_t>(k - 1)] = std::string_view(out, n);
  }
}

bool PlainStep(const std::function<void()>& call) {
  call();
  return IsamSuccess;
}

bool NameTaken(Fileblock* fileblock, const ParticipantKeys& keys) {
  // The plain key can be looked up directly because key 1 is stored unreversed.
  return IndexHasEntry(fileblock, kKeyLastName, 0, keys[kKeyLastName]);
}

bool InsertParticipantKey(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number,
                          const StoreStep& step) {
  const std::string stored = StoredKey(key, key_number);
  // The lambda refers to locals, so a step may run it only before returning.
  return step([&] { IndexInsert(fileblock, key_number, ref, stored); });
}

bool RemoveParticipantKey(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number,
                          const StoreStep& step) {
  const std::string stored = StoredKey(key, key_number);
  return step([&] { IndexRemove(fileblock, key_number, ref, stored); });
}

bool ReplaceParticipantKey(Fileblock* fileblock, std::string_view old_key, std::string_view new_key,
                           RecordRef ref, int key_number, const StoreStep& step) {
  // If the insertion fails, the old entry is already gone and the record has no entry in this
  // index.
  return RemoveParticipantKey(fileblock, old_key, ref, key_number, step) &&
         InsertParticipantKey(fileblock, new_key, ref, key_number, step);
}

ParticipantProgress InsertParticipant(Fileblock* fileblock, const ParticipantRecord& record,
                                      const ParticipantKeys& keys, const StoreStep& step) {
  ParticipantProgress progress;
  RecordRef ref = 0;
  if (!step([&] { RecordInsert(fileblock, ref, record.Bytes()); })) return Stopped(progress);
  // Copied only after success, so a refused record leaves progress.ref at 0.
  progress.ref = ref;
  progress.record_done = true;
  for (int n = 1; n <= kParticipantKeyCount; ++n) {
    if (!InsertParticipantKey(fileblock, keys[n], ref, n, step)) return Stopped(progress);
    // A failure at key 3 leaves 2 here, and UndoInsert then removes keys 2 and 1.
    progress.keys_done = n;
  }
  progress.complete = true;
  return progress;
}

ParticipantProgress RemoveParticipant(Fileblock* fileblock, RecordRef ref, const ParticipantKeys& keys,
                                      const StoreStep& step) {
  ParticipantProgress progress;
  progress.ref = ref;
  for (int n = 1; n <= kParticipantKeyCount; ++n) {
    if (!RemoveParticipantKey(fileblock, keys[n], ref, n, step)) return Stopped(progress);
    progress.keys_done = n;
  }
  // The record goes last, so after a failure it is still at ref for UndoRemove's entries to point
  // to.
  if (!step([&] { RecordRemove(fileblock, ref); })) return Stopped(progress);
  progress.record_done = true;
  progress.complete = true;
  return progress;
}

ParticipantProgress ReplaceParticipant(Fileblock* fileblock, RecordRef ref, const ParticipantRecord& record,
                                       const ParticipantKeys& old_keys, const ParticipantKeys& new_keys,
                                       const StoreStep& step) {
  ParticipantProgress progress;
  progress.ref = ref;
  if (!step([&] { RecordRewrite(fileblock, ref, record.Bytes()); })) return Stopped(progress);
  progress.record_done = true;
  for (int n = 1; n <= kParticipantKeyCount; ++n) {
    if (new_keys[n] != old_keys[n] && !ReplaceParticipantKey(fileblock, old_keys[n], new_keys[n], ref, n, step)) {
      return Stopped(progress);
    }
    // An unchanged key counts as done without a store call.
    progress.keys_done = n;
  }
  progress.complete = true;
  return progress;
}

ChangeUnit::ChangeUnit(Fileblock* fileblock) : fileblock_(fileblock) { SaveUnitBegin(fileblock_); }

ChangeUnit::~ChangeUnit() {
  if (open_) SaveUnitEnd(fileblock_, false);
}

bool ChangeUnit::End(bool keep) {
  // Cleared first, so the destructor does not end the unit again, even when this end fails.
  open_ = false;
  SaveUnitEnd(fileblock_, keep);
  return IsamSuccess;
}

bool UndoInsert(Fileblock* fileblock, const ParticipantKeys& keys, const ParticipantProgress& progress) {
  bool undone = true;
  for (int n = progress.keys_done; n >= 1; --n) {
    // The call stands before && so that the remaining entries are still tried after one fails.
    undone = RemoveParticipantKey(fileblock, keys[n], progress.ref, n) && undone;
  }
  if (progress.record_done) {
    RecordRemove(fileblock, progress.ref);
    undone = undone && IsamSuccess;
  }
  return undone;
}

bool UndoRemove(Fileblock* fileblock, const ParticipantKeys& keys, const ParticipantProgress& progress) {
  bool undone = true;
  for (int n = 1; n <= progress.keys_done; ++n) {
    undone = InsertParticipantKey(fileblock, keys[n], progress.ref, n) && undone;
  }
  return undone;
}

}  // namespace participant
