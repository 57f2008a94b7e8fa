// Test support for the proofs of Save-mode units: whole participants added, changed and
// deleted, each as one unit, over participant-like records (testing/participant_records.h)
// with their five keys; a reference run that remembers every state between units; and
// the check that every participant is whole.
//
// A unit is the application's sequence of store calls between SaveUnitBegin and
// SaveUnitEnd:
//   add      RecordInsert, IndexInsert of keys 1..5
//   delete   IndexRemove of keys 1..5, RecordRemove
//   modify   RecordRewrite, then for each key that differs IndexRemove of the old key and
//            IndexInsert of the new one
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/internal/save_mode_test_support.h"
#include "store/isam.h"
#include "store/verifier.h"
#include "testing/participant_records.h"

namespace store::unit_test {

using save_test::Digest;
using save_test::N;
using save_test::Picture;
using save_test::Snapshot;
using testing_support::kKeyDefinitions;
using testing_support::kRecordLength;
using testing_support::StoredParticipantLikeKey;

inline constexpr char kName[] = "Arch";
inline constexpr int kKeys = 5;
inline constexpr int32_t kSmallPool = save_test::kSmallPool;

// Participant n as changed for the version-th time (version 0: as first added). The
// version's low five bits say which keyed fields change (name, total, city, class,
// club); with none of them a field outside the keys changes.
inline std::vector<uint8_t> ParticipantVersion(uint32_t n, int version) {
  std::vector<uint8_t> record = testing_support::MakeParticipant(n);
  if (version == 0) return record;
  const int mask = version % 32;
  const uint32_t v = static_cast<uint32_t>(version);
  if (mask & 1) testing_support::PutString(record, 20, 15, "V" + std::to_string(v));
  if (mask & 2) {
    const int total = static_cast<int>((n * 31u + v * 97u) % 2001u);
    char text[8];
    std::snprintf(text, sizeof text, "%5d", total);
    testing_support::PutString(record, 174, 5, text);
  }
  if (mask & 4) {
    static const char* const kCities[] = {"GANANOQUE", "PICTON", "TRENTON", "ARNPRIOR"};
    testing_support::PutString(record, 62, 15, kCities[(n + v) % 4]);
  }
  if (mask & 8) record[108] = static_cast<uint8_t>((record[108] + 1 + v) & 3);
  if (mask & 16) testing_support::PutString(record, 137, 26, "CLUB " + std::to_string(v % 7));
  if (mask == 0) record[100] = static_cast<uint8_t>(v);
  return record;
}

inline std::string KeyOf(const std::vector<uint8_t>& record, int key_number) {
  return StoredParticipantLikeKey(record, key_number);
}

enum class UnitKind { kAdd, kDelete, kModify };

struct UnitOp {
  UnitKind kind;
  uint32_t participant;
  int version = 0;  // modify: the version it becomes
};

using UnitWorkload = std::vector<UnitOp>;

struct UnitState {
  std::map<uint32_t, RecordRef> refs;  // participant → its record
  std::map<uint32_t, int> versions;    // participant → its version now
};

// Rounds of (adds, modifies, deletes): adds of new participants, then modifies and
// deletes of live ones in a scrambled order.
inline UnitWorkload MakeUnitWorkload(const std::vector<std::array<int, 3>>& rounds) {
  UnitWorkload w;
  std::vector<uint32_t> live;
  std::map<uint32_t, int> versions;
  uint32_t next = 0;
  uint32_t h = 2024;
  auto pick = [&]() {
    h = h * 1103515245u + 12345u;
    return static_cast<size_t>((h >> 8) % live.size());
  };
  for (const auto& [adds, modifies, deletes] : rounds) {
    for (int i = 0; i < adds; ++i) {
      w.push_back({UnitKind::kAdd, next, 0});
      versions[next] = 0;
      live.push_back(next++);
    }
    for (int i = 0; i < modifies && !live.empty(); ++i) {
      const uint32_t p = live[pick()];
      w.push_back({UnitKind::kModify, p, ++versions[p]});
    }
    for (int i = 0; i < deletes && !live.empty(); ++i) {
      const size_t at = pick();
      w.push_back({UnitKind::kDelete, live[at], 0});
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return w;
}

// The store calls of one unit, without the unit around them; false at the first that
// fails.
inline bool RunUnitCalls(Fileblock* fb, const UnitOp& op, UnitState& state, RecordRef& ref) {
  switch (op.kind) {
    case UnitKind::kAdd: {
      const std::vector<uint8_t> record = ParticipantVersion(op.participant, 0);
      RecordInsert(fb, ref, record);
      for (int k = 1; IsamSuccess && k <= kKeys; ++k) IndexInsert(fb, k, ref, KeyOf(record, k));
      return IsamSuccess;
    }
    case UnitKind::kDelete: {
      ref = state.refs.at(op.participant);
      const std::vector<uint8_t> record = ParticipantVersion(op.participant, state.versions.at(op.participant));
      for (int k = 1; IsamSuccess && k <= kKeys; ++k) IndexRemove(fb, k, ref, KeyOf(record, k));
      if (IsamSuccess) RecordRemove(fb, ref);
      return IsamSuccess;
    }
    case UnitKind::kModify: {
      ref = state.refs.at(op.participant);
      const std::vector<uint8_t> old_record =
          ParticipantVersion(op.participant, state.versions.at(op.participant));
      const std::vector<uint8_t> new_record = ParticipantVersion(op.participant, op.version);
      RecordRewrite(fb, ref, new_record);
      for (int k = 1; IsamSuccess && k <= kKeys; ++k) {
        if (KeyOf(old_record, k) == KeyOf(new_record, k)) continue;
        IndexRemove(fb, k, ref, KeyOf(old_record, k));
        if (IsamSuccess) IndexInsert(fb, k, ref, KeyOf(new_record, k));
      }
      return IsamSuccess;
    }
  }
  return false;
}

// One whole unit: 0 when SaveUnitEnd reported success (the state follows only then),
// else the error of the call that failed or of SaveUnitEnd.
inline int16_t RunUnit(Fileblock* fb, const UnitOp& op, UnitState& state) {
  SaveUnitBegin(fb);
  if (!IsamSuccess) return IsamError;
  RecordRef ref = 0;
  const bool calls = RunUnitCalls(fb, op, state, ref);
  const int16_t failed = calls ? 0 : IsamError;
  SaveUnitEnd(fb, calls);
  if (!calls) return failed;
  if (!IsamSuccess) return IsamError;
  switch (op.kind) {
    case UnitKind::kAdd:
      state.refs[op.participant] = ref;
      state.versions[op.participant] = 0;
      break;
    case UnitKind::kDelete:
      state.refs.erase(op.participant);
      state.versions.erase(op.participant);
      break;
    case UnitKind::kModify:
      state.versions[op.participant] = op.version;
      break;
  }
  return 0;
}

// --- Whole participants --------------------------------------------------------------

// The live records of fileblock `name` (closed) by RecordRef, read through a Save-mode
// open (which changes nothing in a fileblock whose journal is empty).
// With `problem` set, the records and their keys disagree: a record lacks one of its five
// entries, or an entry names a record that is deleted or gives another key.
struct Participants {
  std::map<RecordRef, std::vector<uint8_t>> records;
  std::string problem;
};

inline Participants ReadParticipants(const std::string& name) {
  Participants out;
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, true, false);
  if (!IsamSuccess) {
    out.problem = "cannot open to read: " + N(IsamError);
    return out;
  }
  const int32_t slots = RecordCount(fb) + DeletedRecordCount(fb);
  std::vector<uint8_t> record(kRecordLength);
  for (RecordRef ref = 1; ref <= slots; ++ref) {
    RecordRead(fb, ref, record);
    if (!IsamSuccess) {
      out.problem = "record " + N(ref) + " unreadable: " + N(IsamError);
      break;
    }
    if (record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0) {
      out.records[ref] = record;
    }
  }
  for (int k = 1; out.problem.empty() && k <= kKeys; ++k) {
    // Every entry names a live record that gives its key, and there are as many entries
    // as records: with entries unique in a B-tree, each record has exactly its own.
    if (KeyCount(fb, k) != static_cast<int32_t>(out.records.size())) {
      out.problem = "index " + N(k) + " holds " + N(KeyCount(fb, k)) + " entries for " +
                    N(static_cast<int64_t>(out.records.size())) + " records";
      break;
    }
    RecordRef ref = 0;
    std::string key;
    IndexResetPosition(fb, k);
    for (IndexNext(fb, k, ref, key); IsamSuccess; IndexNext(fb, k, ref, key)) {
      auto it = out.records.find(ref);
      if (it == out.records.end() || KeyOf(it->second, k) != key) {
        out.problem = "index " + N(k) + " names record " + N(ref) + " under a key it lacks";
        break;
      }
    }
    if (out.problem.empty() && IsamError != kErrNoNext) {
      out.problem = "index " + N(k) + " unreadable: " + N(IsamError);
    }
  }
  FileblockClose(fb);
  return out;
}

// The live records, as a sorted list of contents (RecordRefs left out: a rebuild
// renumbers them).
inline std::vector<std::vector<uint8_t>> Contents(const Participants& p) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& [ref, record] : p.records) out.push_back(record);
  std::sort(out.begin(), out.end());
  return out;
}

inline const BuildKeyProc& KeyBuilder() {
  static const BuildKeyProc build = testing_support::ParticipantLikeKey;
  return build;
}

// --- A reference run ----------------------------------------------------------------

struct UnitReference {
  UnitWorkload units;
  std::vector<uint64_t> digest;              // digest[j]: the state after the first j units
  std::vector<std::vector<std::vector<uint8_t>>> contents;  // contents[j]: the same, as records
  std::vector<size_t> snapshot_of;           // the snapshot unit j starts from
  std::vector<uint64_t> writes_from, writes_to, commits_from, commits_to;
  std::vector<Snapshot> snapshots;           // Snapshot::call counts units here
  std::vector<UnitState> states;             // states[s]: at snapshot s
  save_test::Events events;
  std::string error;
};

// How a unit changed the trees and chains: per index, from the headers and the changed
// lines of its part of the picture.
inline void CountUnitEvents(const UnitOp& op, const std::vector<StoreDescriptor>& before,
                            const std::vector<StoreDescriptor>& after, const std::string& old_picture,
                            const std::string& new_picture, save_test::Events& e) {
  if (before.empty() || after.empty() || op.kind == UnitKind::kModify) return;
  auto section = [](const std::string& picture, int k) {
    const std::string mark = "\nindex " + N(k) + " ";
    size_t at = picture.find(mark);
    if (at == std::string::npos) return std::string();
    size_t end = picture.find("\nindex ", at + 1);
    return picture.substr(at, end == std::string::npos ? std::string::npos : end - at);
  };
  if (op.kind == UnitKind::kAdd && after[0].free_count < before[0].free_count) ++e.slot_reuses;
  for (int k = 1; k <= kKeys; ++k) {
    const StoreDescriptor& b = before[k];
    const StoreDescriptor& a = after[k];
    const bool grew = a.slots_used != b.slots_used || a.free_count != b.free_count;
    if (op.kind == UnitKind::kAdd) {
      if (a.root_page != b.root_page && b.root_page != 0) ++e.root_splits;
      if (a.free_count < b.free_count) ++e.page_reuses;
      if (a.free_count + 2 <= b.free_count) ++e.multi_page_reuses;
      if (!grew && save_test::ChangedLines(section(old_picture, k), section(new_picture, k)) >= 4) {
        ++e.redistributions;
      }
    } else {
      if (a.root_page != b.root_page) ++e.root_collapses;
      if (a.free_count > b.free_count) ++e.merges;
    }
  }
}

// Creates the fileblock over the installed in-memory `files` and runs the units in Save
// mode, closing and snapshotting every `snapshot_every` units.
inline UnitReference RunUnitReference(FaultFiles& files, UnitWorkload units, size_t snapshot_every,
                                      int32_t pool) {
  UnitReference r;
  r.units = std::move(units);
  StartRecordStore(0, pool, 0);
  FileblockCreate(kName, kRecordLength, kKeys, kKeyDefinitions);
  StopRecordStore();
  if (!IsamSuccess) {
    r.error = "create: " + N(IsamError);
    return r;
  }
  save_test::MakeDurable(files);
  std::string picture = Picture(kName);
  std::vector<StoreDescriptor> headers = save_test::ReadHeaders(kName);
  r.digest.push_back(Digest(picture));
  r.contents.push_back({});
  UnitState state;
  Fileblock* fb = nullptr;
  for (size_t j = 0; j < r.units.size(); ++j) {
    if (j % snapshot_every == 0) {
      if (fb != nullptr) {
        FileblockClose(fb);
        StopRecordStore();
      }
      r.snapshots.push_back(save_test::TakeSnapshot(files, j, {}));
      r.states.push_back(state);
      fb = save_test::OpenAtSnapshot(files, r.snapshots.back(), pool);
      if (fb == nullptr) {
        r.error = "open at unit " + N(static_cast<int64_t>(j)) + ": " + N(IsamError);
        return r;
      }
    }
    r.snapshot_of.push_back(r.snapshots.size() - 1);
    r.writes_from.push_back(files.writes());
    r.commits_from.push_back(files.commits());
    if (const int16_t error = RunUnit(fb, r.units[j], state); error != 0) {
      r.error = "unit " + N(static_cast<int64_t>(j)) + ": " + N(error);
      return r;
    }
    r.writes_to.push_back(files.writes());
    r.commits_to.push_back(files.commits());
    std::string now = Picture(kName);
    std::vector<StoreDescriptor> now_headers = save_test::ReadHeaders(kName);
    CountUnitEvents(r.units[j], headers, now_headers, picture, now, r.events);
    r.digest.push_back(Digest(now));
    picture = std::move(now);
    headers = std::move(now_headers);
    std::vector<std::vector<uint8_t>> live;
    for (const auto& [p, ref] : state.refs) live.push_back(ParticipantVersion(p, state.versions.at(p)));
    std::sort(live.begin(), live.end());
    r.contents.push_back(std::move(live));
  }
  FileblockClose(fb);
  StopRecordStore();
  return r;
}

inline UnitReference RunUnitReferenceInMemory(UnitWorkload units, size_t snapshot_every, int32_t pool) {
  ScopedFaultFiles files;
  return RunUnitReference(*files, std::move(units), snapshot_every, pool);
}

// The files and state just before unit j of the reference, opened in Save mode.
inline Fileblock* ReplayUnitsUpTo(FaultFiles& files, const UnitReference& r, size_t j, UnitState& state,
                                  int32_t pool) {
  const size_t s = r.snapshot_of[j];
  Fileblock* fb = save_test::OpenAtSnapshot(files, r.snapshots[s], pool);
  state = r.states[s];
  for (size_t i = r.snapshots[s].call; fb != nullptr && i < j; ++i) {
    if (RunUnit(fb, r.units[i], state) != 0) return nullptr;
  }
  return fb;
}

}  // namespace store::unit_test
