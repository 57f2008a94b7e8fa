/*
 * Turns a participant record into its index keys and carries the record and those keys into or out
 * of the fileblock, one store call at a time. The sequences take the keys as ParticipantKey builds
 * them and pass them through StoredKey just before each index call, so inserting, removing and
 * undoing all name the same entry. Success and failure travel through the globals IsamSuccess and
 * IsamError, which have to be read before another store call. The progress a stopped sequence
 * returns is what the undo functions work from.
 */
#include "participant/participant_store.h"

namespace participant {
namespace {

// The Total Score key is always reversed within 5 characters, the index's key length.
constexpr int kTotalKeyLength = 5;

ParticipantProgress Stopped(ParticipantProgress progress) {
  progress.error = IsamError;
  return progress;
}

}  // namespace

ParticipantKeys KeysOf(const ParticipantRecord& record) {
  ParticipantKeys keys;
  for (int n = 1; n <= kParticipantKeyCount; ++n)
    keys.key[static_cast<std::size_t>(n)] = ParticipantKey(record, n);
  return keys;
}

std::string StoredKey(std::string_view key, int key_number) {
  if (key_number == kKeyTotalScore) return ReverseSortKey(key, kTotalKeyLength);
  return std::string(key);
}

std::string StoredParticipantKey(const ParticipantRecord& record, int key_number) {
  return StoredKey(ParticipantKey(record, key_number), key_number);
}

bool PlainStep(const std::function<void()>& call) {
  call();
  return IsamSuccess;
}

// The name key goes in without StoredKey, which would return it unchanged.
bool NameTaken(Fileblock* fileblock, const ParticipantKeys& keys) {
  return IndexHasEntry(fileblock, kKeyLastName, 0, keys[kKeyLastName]);
}

void InsertParticipantKey(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number) {
  IndexInsert(fileblock, key_number, ref, StoredKey(key, key_number));
}

void RemoveParticipantKey(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number) {
  IndexRemove(fileblock, key_number, ref, StoredKey(key, key_number));
}

// The record goes first because RecordInsert supplies the ref that every index entry needs. If key
// 3 fails, the result has record_done true and keys_done 2, and UndoInsert then removes entries 2
// and 1 and the record.
ParticipantProgress InsertParticipant(Fileblock* fileblock, const ParticipantRecord& record,
                                      const ParticipantKeys& keys, const StoreStep& step) {
  ParticipantProgress progress;
  RecordRef ref = 0;
  if (!step([&] { RecordInsert(fileblock, ref, record.Bytes()); })) return Stopped(progress);
  progress.ref = ref;
  progress.record_done = true;
  for (int n = 1; n <= kParticipantKeyCount; ++n) {
    // Derived once, so that a retried call stores the same key.
    const std::string stored = StoredKey(keys[n], n);
    if (!step([&] { IndexInsert(fileblock, n, ref, stored); })) return Stopped(progress);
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
    const std::string stored = StoredKey(keys[n], n);
    if (!step([&] { IndexRemove(fileblock, n, ref, stored); })) return Stopped(progress);
    progress.keys_done = n;
  }
  // Last, so that a stop at any earlier step leaves the record in place and UndoRemove has only
  // entries to restore.
  if (!step([&] { RecordRemove(fileblock, ref); })) return Stopped(progress);
  progress.record_done = true;
  progress.complete = true;
  return progress;
}

ChangeUnit::ChangeUnit(Fileblock* fileblock) : fileblock_(fileblock) { SaveUnitBegin(fileblock_); }

ChangeUnit::~ChangeUnit() {
  if (open_) SaveUnitEnd(fileblock_, false);
}

bool ChangeUnit::End(bool keep) {
  // Cleared before the call, so the destructor does not end the unit a second time, even when
  // SaveUnitEnd fails.
  open_ = false;
  SaveUnitEnd(fileblock_, keep);
  return IsamSuccess;
}

bool UndoInsert(Fileblock* fileblock, const ParticipantKeys& keys, const ParticipantProgress& progress) {
  bool undone = true;
  for (int n = progress.keys_done; n >= 1; --n) {
    RemoveParticipantKey(fileblock, keys[n], progress.ref, n);
    // One failure keeps the result false, yet the loop goes on and puts back as much as it can.
    undone = undone && IsamSuccess;
  }
  if (progress.record_done) {
    RecordRemove(fileblock, progress.ref);
    undone = undone && IsamSuccess;
  }
  return undone;
}

// Only for a removal that stopped: after a complete one, the entries would point to a record
// already removed.
bool UndoRemove(Fileblock* fileblock, const ParticipantKeys& keys, const ParticipantProgress& progress) {
  bool undone = true;
  for (int n = 1; n <= progress.keys_done; ++n) {
    InsertParticipantKey(fileblock, keys[n], progress.ref, n);
    undone = undone && IsamSuccess;
  }
  return undone;
}

}  // namespace participant
