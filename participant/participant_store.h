// How one participant goes into and out of the fileblock: its data record and its five
// index entries, in the order both the interactive program and archery-tool follow.
//
//   insert   RecordInsert; then IndexInsert of keys 1..5 in order
//   remove   IndexRemove of keys 1..5 in order; then RecordRemove
//   replace  RecordRewrite; then, for each of keys 1..5 in order that changed,
//            IndexRemove of the old key and IndexInsert of the new one
//
// Key 2 (Total Score) enters and leaves the index through ReverseSortKey (maximum store::kReversedKeyLength), so
// that the highest total comes first; every other key is stored as ParticipantKey builds
// it. Each store call of a sequence is made through the caller's StoreStep, which
// decides what a failure means (a plain call, or the operator's retry question); the
// sequence stops at the first step that reports failure and says how far it got, so the
// caller can report it or put back what was done.
//
// The fileblock must be open and locked by the caller (StoreLockAll); no other store
// call may run meanwhile. Nothing here touches the screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "participant/participant.h"
#include "store/isam.h"

namespace participant {

// The five keys of a participant as ParticipantKey builds them; [0] is unused.
struct ParticipantKeys {
  std::array<std::string, kParticipantKeyCount + 1> key;
  const std::string& operator[](int key_number) const { return key[static_cast<std::size_t>(key_number)]; }
};

ParticipantKeys KeysOf(const ParticipantRecord& record);

// A key as index key_number holds it: key 2 through ReverseSortKey, the others as given.
std::string StoredKey(std::string_view key, int key_number);
// The key of a participant as index key_number holds it.
std::string StoredParticipantKey(const ParticipantRecord& record, int key_number);

// The five keys of a participant as its indexes hold them (StoredParticipantKey), built
// into this object without allocating: an import takes them row after row.
class StoredParticipantKeys {
 public:
  explicit StoredParticipantKeys(const ParticipantRecord& record);
  // [k - 1] is index k's key, valid while this object lives.
  std::span<const std::string_view> views() const { return views_; }

 private:
  std::array<std::array<char, kMaxParticipantKey>, kParticipantKeyCount> bytes_;
  std::array<std::string_view, kParticipantKeyCount> views_;
};

// Makes one store call of a sequence and says whether it succeeded. The call fires at
// least once; the step may make it again (after a lock) and may talk to the operator,
// but must make no other store call.
using StoreStep = std::function<bool(const std::function<void()>& call)>;

// The call once; success is IsamSuccess.
bool PlainStep(const std::function<void()>& call);

// How far a sequence got. complete: every step succeeded. Otherwise error is the
// IsamError of the step that failed (0 when the step gave up without one).
struct ParticipantProgress {
  RecordRef ref = 0;          // the record added (insert), removed (remove) or rewritten
  bool record_done = false;   // RecordInsert / RecordRemove / RecordRewrite succeeded
  int keys_done = 0;          // entries 1..keys_done were inserted / removed / replaced (a
                              // replaced key whose new entry failed is not done)
  bool complete = false;
  std::int16_t error = 0;
};

// Index 1 allows no duplicates, so only the name key counts. Sets IsamSuccess.
bool NameTaken(Fileblock* fileblock, const ParticipantKeys& keys);

// One entry of index key_number in or out, the key as ParticipantKey builds it (stored
// through StoredKey, derived once so that a step that makes its call again stores the
// same key); true when the step succeeded.
bool InsertParticipantKey(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number,
                          const StoreStep& step = PlainStep);
bool RemoveParticipantKey(Fileblock* fileblock, std::string_view key, RecordRef ref, int key_number,
                          const StoreStep& step = PlainStep);
// RemoveParticipantKey of old_key, then, when that succeeded, InsertParticipantKey of
// new_key; true only when both succeeded.
bool ReplaceParticipantKey(Fileblock* fileblock, std::string_view old_key, std::string_view new_key,
                           RecordRef ref, int key_number, const StoreStep& step = PlainStep);

// The record, then its five keys.
ParticipantProgress InsertParticipant(Fileblock* fileblock, const ParticipantRecord& record,
                                      const ParticipantKeys& keys, const StoreStep& step);
// The five keys of the record at ref, then the record.
ParticipantProgress RemoveParticipant(Fileblock* fileblock, RecordRef ref, const ParticipantKeys& keys,
                                      const StoreStep& step);
// The record at ref rewritten as record, then each key whose old_keys and new_keys
// differ replaced. In Save mode, as one unit (ChangeUnit), the rewrite reaches the disk
// after the new keys.
ParticipantProgress ReplaceParticipant(Fileblock* fileblock, RecordRef ref, const ParticipantRecord& record,
                                       const ParticipantKeys& old_keys, const ParticipantKeys& new_keys,
                                       const StoreStep& step);

// One participant's change as one Save-mode unit of the record store (SaveUnitBegin to
// SaveUnitEnd, store/isam.h): in Save mode its store calls reach the files together, and
// the failure of any of them, or of the unit's own writes, undoes them all, so that the
// participant is wholly changed or not at all (a crash too, undone by the next open).
// Outside Save mode a unit does nothing and each call stands alone. A unit not ended is
// given up when the object goes. Units nest: a caller may gather several changes in one.
class ChangeUnit {
 public:
  explicit ChangeUnit(Fileblock* fileblock);
  ~ChangeUnit();
  ChangeUnit(const ChangeUnit&) = delete;
  ChangeUnit& operator=(const ChangeUnit&) = delete;

  // keep: every step of the change went through. Returns IsamSuccess of SaveUnitEnd: with
  // keep, false when the unit's writes failed and it was undone (kErrUnitUndone, or
  // kErrReplayFailed when the undo failed too); without, false when undoing it failed
  // (kErrReplayFailed).
  bool End(bool keep);

 private:
  Fileblock* fileblock_;
  bool open_ = true;
};

// Puts back what a sequence that did not complete had done, with plain calls: the
// entries inserted are removed and the record too (after an insert), or the entries
// removed are inserted again (after a remove; the record was not yet removed). True
// when every call succeeded. IsamSuccess and IsamError are those of the last call.
bool UndoInsert(Fileblock* fileblock, const ParticipantKeys& keys, const ParticipantProgress& progress);
bool UndoRemove(Fileblock* fileblock, const ParticipantKeys& keys, const ParticipantProgress& progress);

}  // namespace participant
