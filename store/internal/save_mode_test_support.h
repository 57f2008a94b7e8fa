// Test support for the Save-mode proofs: participant-like records with five keys, a
// scripted workload of store calls that adds and deletes them, and a canonical picture
// of a fileblock's significant contents read from its files.
//
// The workload is a flat list of store calls (RecordInsert, 5 × IndexInsert for an add;
// 5 × IndexRemove, RecordRemove for a delete). WorkloadState carries what one call
// needs from the calls before it (the RecordRef of each participant), so a run may start
// at any call from a saved state. Picture() sees only what matters: header fields, the
// deleted chains in order, live records, and every page reachable from a root with its
// items; bytes that no reader interprets (the rest of a page region, a deleted record's
// body, file length beyond the headers) are left out. It never crashes on damaged files.
#pragma once

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/isam.h"
#include "store/byte_order.h"
#include "store/internal/data_file.h"
#include "testing/fault_files.h"
#include "store/file_services.h"
#include "store/internal/index_file.h"
#include "store/keys.h"

namespace store::save_test {

inline constexpr int32_t kRecordLength = 180;
inline constexpr int kKeys = 5;
inline const std::array<KeyDefinition, kKeys> kDefinitions = {
    {{30, false}, {5, true}, {15, true}, {10, true}, {26, true}}};

struct Participant {
  std::vector<uint8_t> record;
  std::array<std::string, kKeys> keys;
};

// Participant `serial` (any int): the same serial always gives the same record and keys.
inline Participant MakeParticipant(int serial) {
  static const char* const kSurnames[] = {"ARCHER", "BOWMAN", "FLETCHER", "HUNTER", "YEOMAN",
                                          "TELL", "HOOD", "LOCKSLEY", "SCARLET", "TUCK",
                                          "MARIAN", "NOTTINGHAM", "GISBORNE", "MUCH"};
  static const char* const kCities[] = {"BRANTFORD", "GUELPH", "HAMILTON", "KINGSTON",
                                        "LONDON", "OTTAWA", "SARNIA", "TORONTO", "WINDSOR"};
  static const char* const kClasses[] = {"BAREBOW", "LIMITED", "BOWHUNTER", "UNLIMITED"};
  static const char* const kClubs[] = {"GREEN WOOD ARCHERS", "NORTH SHORE BOWMEN",
                                       "VALLEY TARGET CLUB", "RIVERSIDE FIELD ARCHERY",
                                       "LAKESHORE LONGBOW SOCIETY", "OAK RIDGE"};
  uint32_t h = static_cast<uint32_t>(serial) * 2654435761u;
  auto pick = [&h](uint32_t n) {
    h = h * 1103515245u + 12345u;
    return (h >> 8) % n;
  };
  Participant p;
  std::string name = std::string(kSurnames[pick(14)]) + " " + std::to_string(pick(1000)) + " " +
                     std::to_string(serial);
  std::string total = std::to_string(1000 + pick(1200)).substr(1);  // four digits
  p.keys[0] = name.substr(0, 30);
  p.keys[1] = ReverseSortKey(total, kReversedKeyLength);
  p.keys[2] = kCities[pick(9)];
  p.keys[3] = kClasses[pick(4)];
  p.keys[4] = kClubs[pick(6)];
  p.record.assign(kRecordLength, 0);  // the first four bytes stay 0: DeletedLink
  PutI32(p.record.data() + 4, serial);
  size_t at = 8;
  for (const std::string& key : p.keys) {
    p.record[at] = static_cast<uint8_t>(key.size());
    std::copy(key.begin(), key.end(), p.record.begin() + at + 1);
    at += 32;
  }
  return p;
}

// Participant serial in a second form: the name and total of another one, so that a
// change to it changes two keys (the record's fields of keys 1 and 2 too).
inline Participant ChangedParticipant(int serial) {
  Participant p = MakeParticipant(serial);
  const Participant q = MakeParticipant(serial + 500000);
  for (int k : {0, 1}) {
    p.keys[static_cast<size_t>(k)] = q.keys[static_cast<size_t>(k)];
    std::copy_n(q.record.begin() + 8 + 32 * k, 32, p.record.begin() + 8 + 32 * k);
  }
  return p;
}

enum class CallKind { kRecordInsert, kIndexInsert, kIndexRemove, kRecordRemove };

struct Call {
  CallKind kind;
  int serial;
  int key_number;  // index calls
};

using Workload = std::vector<Call>;

inline void AddParticipant(Workload& w, int serial) {
  w.push_back({CallKind::kRecordInsert, serial, 0});
  for (int k = 1; k <= kKeys; ++k) w.push_back({CallKind::kIndexInsert, serial, k});
}

inline void DeleteParticipant(Workload& w, int serial) {
  for (int k = 1; k <= kKeys; ++k) w.push_back({CallKind::kIndexRemove, serial, k});
  w.push_back({CallKind::kRecordRemove, serial, 0});
}

// Adds `add` participants, deletes `remove` of the live ones (in a scrambled order),
// `rounds` times; serials keep growing, so every add is a new participant.
inline Workload MakeWorkload(const std::vector<std::pair<int, int>>& rounds) {
  Workload w;
  std::vector<int> live;
  int next = 1;
  uint32_t h = 12345;
  for (auto [add, remove] : rounds) {
    for (int i = 0; i < add; ++i) {
      AddParticipant(w, next);
      live.push_back(next++);
    }
    for (int i = 0; i < remove && !live.empty(); ++i) {
      h = h * 1103515245u + 12345u;
      size_t at = (h >> 8) % live.size();
      DeleteParticipant(w, live[at]);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return w;
}

struct WorkloadState {
  std::map<int, RecordRef> refs;  // serial → its record
};

// Runs one call; false when the store reported an error (IsamError says which).
inline bool RunCall(Fileblock* fb, const Call& call, WorkloadState& state) {
  Participant p = MakeParticipant(call.serial);
  switch (call.kind) {
    case CallKind::kRecordInsert: {
      RecordRef ref = 0;
      RecordInsert(fb, ref, p.record);
      if (IsamSuccess) state.refs[call.serial] = ref;
      break;
    }
    case CallKind::kIndexInsert:
      IndexInsert(fb, call.key_number, state.refs[call.serial], p.keys[call.key_number - 1]);
      break;
    case CallKind::kIndexRemove:
      IndexRemove(fb, call.key_number, state.refs[call.serial], p.keys[call.key_number - 1]);
      break;
    case CallKind::kRecordRemove:
      RecordRemove(fb, state.refs[call.serial]);
      if (IsamSuccess) state.refs.erase(call.serial);
      break;
  }
  return IsamSuccess;
}

// --- The picture of a fileblock --------------------------------------------------------

inline bool ReadWhole(const std::string& name, std::vector<uint8_t>& bytes) {
  std::unique_ptr<File> file;
  uint64_t size = 0;
  if (!Files().Open(name, true, file).ok() || !file->Size(size).ok()) return false;
  bytes.resize(size);
  return size == 0 || file->ReadAt(0, bytes).ok();
}

inline std::string N(int64_t v) { return std::to_string(v); }

// A deleted chain from `first`, each link read by `link_of`; stops at -1, a slot out of
// 1..slots_used or a repeat.
template <typename LinkOf>
std::string Chain(int32_t first, uint32_t slots_used, LinkOf link_of, std::set<int32_t>& on_chain) {
  std::string out = " chain";
  for (int32_t at = first; at != -1;) {
    if (at < 1 || static_cast<uint32_t>(at) > slots_used || !on_chain.insert(at).second) {
      return out + " BROKEN@" + N(at);
    }
    out += " " + N(at);
    at = link_of(at);
  }
  return out;
}

inline std::string PictureOfIndex(const std::vector<uint8_t>& ix, uint64_t slot_size,
                                  const StoreDescriptor& h) {
  std::string out = "entries " + N(h.entry_count) + " root " + N(h.root_page) + " free " +
                    N(h.free_count) + " used " + N(h.slots_used);
  int key_length = static_cast<int>((h.size - 564) / 62);
  auto at = [&](int32_t page) { return static_cast<uint64_t>(page) * slot_size + h.key_offset; };
  std::set<int32_t> seen;
  out += Chain(h.first_free, h.slots_used, [&](int32_t page) {
    return at(page) + 4 <= ix.size() ? GetI32(ix.data() + at(page)) : -99;
  }, seen);
  std::vector<int32_t> pending = {h.root_page};
  while (!pending.empty()) {
    int32_t page = pending.back();
    pending.pop_back();
    if (page == 0) continue;
    if (page < 0 || static_cast<uint32_t>(page) > h.slots_used || !seen.insert(page).second ||
        at(page) + h.size > ix.size()) {
      return out + " BAD PAGE " + N(page);
    }
    IndexPage p;
    if (!DecodePage(std::span<const uint8_t>(ix.data() + at(page), h.size), key_length, p).ok()) {
      return out + " UNREADABLE PAGE " + N(page);
    }
    out += "\n  page " + N(page) + " <" + N(p.left_child) + ">";
    pending.push_back(p.left_child);
    for (int k = 1; k <= p.count; ++k) {
      out += " " + std::string(p.Item(k).Key()) + "/" + N(p.Item(k).ref) + "<" +
             N(p.Item(k).child) + ">";
      pending.push_back(p.Item(k).child);
    }
  }
  return out;
}

// Everything significant in the fileblock `name` (data and index part the same name).
inline std::string Picture(const std::string& name) {
  std::vector<uint8_t> dat, ix;
  if (!ReadWhole(WithExtension(name, "DAT"), dat) || dat.size() < kDataHeaderSize) {
    return "no data file";
  }
  StoreDescriptor data;
  int32_t index_count = 0;
  uint8_t flag = DecodeDataHeader(std::span<const uint8_t, kDataHeaderSize>(dat.data(), kDataHeaderSize),
                                  data, index_count);
  std::string out = "data free " + N(data.free_count) + " used " + N(data.slots_used) +
                    " flag " + N(flag);
  const uint64_t length = data.size;
  if (length < kDataHeaderSize || index_count < 0 || index_count > kMaxIndexes) {
    return out + " BAD HEADER";
  }
  auto slot = [&](int32_t ref) { return static_cast<uint64_t>(ref) * length; };
  std::set<int32_t> deleted;
  out += Chain(data.first_free, data.slots_used, [&](int32_t ref) {
    return slot(ref) + 4 <= dat.size() ? GetI32(dat.data() + slot(ref)) : -99;
  }, deleted);
  for (int32_t ref = 1; static_cast<uint32_t>(ref) <= data.slots_used; ++ref) {
    if (deleted.count(ref) != 0) continue;
    if (slot(ref) + length > dat.size()) return out + " MISSING RECORD " + N(ref);
    out += "\n record " + N(ref) + " ";
    for (uint64_t i = 0; i < length; ++i) {
      uint8_t b = dat[slot(ref) + i];
      out += "0123456789abcdef"[b >> 4];
      out += "0123456789abcdef"[b & 15];
    }
  }
  if (index_count == 0) return out;
  if (!ReadWhole(WithExtension(name, "IX"), ix)) return out + " NO INDEX";
  std::vector<StoreDescriptor> headers(index_count + 1);
  uint64_t slot_size = 0;
  for (int k = 1; k <= index_count; ++k) {
    if (slot_size + kIndexHeaderSize > ix.size()) return out + " SHORT INDEX";
    DecodeIndexHeader(std::span<const uint8_t, kIndexHeaderSize>(ix.data() + slot_size, kIndexHeaderSize),
                      headers[k]);
    headers[k].key_offset = static_cast<uint32_t>(slot_size);
    if (headers[k].size < 626 || (headers[k].size - 564) % 62 != 0 || headers[k].size > 2424) {
      return out + " BAD PAGE SIZE";
    }
    slot_size += headers[k].size;
  }
  for (int k = 1; k <= index_count; ++k) {
    out += "\nindex " + N(k) + " " + PictureOfIndex(ix, slot_size, headers[k]);
  }
  return out;
}

// A 64-bit digest of a picture, so that thousands of states can be remembered.
inline uint64_t Digest(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// --- A reference run of a workload -----------------------------------------------------

inline constexpr char kName[] = "Arch";
// heapToLeave with bit 30 set: a pool of 8 buffers, so that pages are evicted (and the
// journal committed) in the middle of operations too.
inline constexpr int32_t kSmallPool = 0x40000000;

// The files and workload state at a call boundary, with the fileblock closed.
struct Snapshot {
  size_t call = 0;
  std::map<std::string, std::vector<uint8_t>> files;
  WorkloadState state;
};

// The headers of the fileblock's files: descriptor 0 the data file, 1..5 the indexes;
// empty when they cannot be read.
inline std::vector<StoreDescriptor> ReadHeaders(const std::string& name) {
  std::vector<uint8_t> dat, ix;
  std::vector<StoreDescriptor> headers(kKeys + 1);
  int32_t index_count = 0;
  if (!ReadWhole(WithExtension(name, "DAT"), dat) || dat.size() < kDataHeaderSize ||
      !ReadWhole(WithExtension(name, "IX"), ix)) {
    return {};
  }
  DecodeDataHeader(std::span<const uint8_t, kDataHeaderSize>(dat.data(), kDataHeaderSize),
                   headers[0], index_count);
  uint64_t at = 0;
  for (int k = 1; k <= kKeys; ++k) {
    if (at + kIndexHeaderSize > ix.size()) return {};
    DecodeIndexHeader(std::span<const uint8_t, kIndexHeaderSize>(ix.data() + at, kIndexHeaderSize),
                      headers[k]);
    at += headers[k].size;
  }
  return headers;
}

// How often the reference run changed the trees and chains in each way that matters.
struct Events {
  int root_splits = 0;         // an index grew a level
  int root_collapses = 0;      // an index lost a level, or became empty
  int merges = 0;              // a removal freed a page
  int redistributions = 0;     // an insertion moved items to a sibling (three pages changed)
  int page_reuses = 0;         // an insertion took a page from the free chain
  int multi_page_reuses = 0;   // ... two or more in one call
  int slot_reuses = 0;         // a RecordInsert took a deleted slot
};

inline int ChangedLines(const std::string& before, const std::string& after) {
  auto lines = [](const std::string& text) {
    std::multiset<std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      out.insert(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  };
  std::multiset<std::string> a = lines(before), b = lines(after), only;
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::inserter(only, only.end()));
  return static_cast<int>(only.size());
}

inline void CountEvents(const Call& call, const std::vector<StoreDescriptor>& before,
                        const std::vector<StoreDescriptor>& after, int changed_lines, Events& e) {
  if (before.empty() || after.empty()) return;
  if (call.kind == CallKind::kRecordInsert && after[0].free_count < before[0].free_count) {
    ++e.slot_reuses;
  }
  if (call.kind != CallKind::kIndexInsert && call.kind != CallKind::kIndexRemove) return;
  const StoreDescriptor& b = before[call.key_number];
  const StoreDescriptor& a = after[call.key_number];
  bool grew = a.slots_used != b.slots_used || a.free_count != b.free_count;
  if (call.kind == CallKind::kIndexInsert) {
    if (a.root_page != b.root_page && b.root_page != 0) ++e.root_splits;
    if (a.free_count < b.free_count) ++e.page_reuses;
    if (a.free_count + 2 <= b.free_count) ++e.multi_page_reuses;
    if (!grew && changed_lines >= 4) ++e.redistributions;  // header line and three pages
  } else {
    if (a.root_page != b.root_page) ++e.root_collapses;
    if (a.free_count > b.free_count) ++e.merges;
  }
}

// What a run of the workload without faults did, for runs that start at a snapshot.
struct Reference {
  Events events;
  Workload calls;
  std::vector<uint64_t> digest;       // digest[j]: the state after the first j calls
  std::vector<size_t> snapshot_of;    // snapshot that call j starts from
  std::vector<uint64_t> writes_from;  // writes counted from the snapshot's open to the start of call j
  std::vector<uint64_t> writes_to;    // ... to its end
  std::vector<uint64_t> commits_from, commits_to;
  std::vector<Snapshot> snapshots;
  std::string error;                  // empty when the run went well
};

// Makes everything durable, as if every file were committed.
inline void MakeDurable(FaultFiles& files) {
  for (const std::string& name : files.Names()) files.SetContents(name, files.Contents(name));
}

inline Snapshot TakeSnapshot(FaultFiles& files, size_t call, const WorkloadState& state) {
  Snapshot s{call, {}, state};
  for (const std::string& name : files.Names()) s.files[name] = files.Contents(name);
  return s;
}

// Starts the store over the snapshot's files, opens the fileblock in Save mode and resets
// the counters; null when that fails.
inline Fileblock* OpenAtSnapshot(FaultFiles& files, const Snapshot& s, int32_t pool) {
  for (const auto& [name, bytes] : s.files) files.SetContents(name, bytes);
  StartRecordStore(0, pool, 0);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, kName, false, false, true, false);
  files.ResetCounters();
  return IsamSuccess ? fb : nullptr;
}

// Creates the fileblock over `files` (the installed services) and runs the workload,
// closing and snapshotting every `snapshot_every` calls.
inline Reference RunReference(FaultFiles& files, Workload calls, size_t snapshot_every,
                              int32_t pool) {
  Reference r;
  r.calls = std::move(calls);
  StartRecordStore(0, pool, 0);
  FileblockCreate(kName, kRecordLength, kKeys, kDefinitions);
  StopRecordStore();
  if (!IsamSuccess) {
    r.error = "create: " + N(IsamError);
    return r;
  }
  MakeDurable(files);
  std::string picture = Picture(kName);
  std::vector<StoreDescriptor> headers = ReadHeaders(kName);
  r.digest.push_back(Digest(picture));
  WorkloadState state;
  Fileblock* fb = nullptr;
  for (size_t j = 0; j < r.calls.size(); ++j) {
    if (j % snapshot_every == 0) {
      if (fb != nullptr) {
        FileblockClose(fb);
        StopRecordStore();
      }
      r.snapshots.push_back(TakeSnapshot(files, j, state));
      fb = OpenAtSnapshot(files, r.snapshots.back(), pool);
      if (fb == nullptr) {
        r.error = "open at call " + N(j) + ": " + N(IsamError);
        return r;
      }
    }
    r.snapshot_of.push_back(r.snapshots.size() - 1);
    r.writes_from.push_back(files.writes());
    r.commits_from.push_back(files.commits());
    if (!RunCall(fb, r.calls[j], state)) {
      r.error = "call " + N(j) + ": " + N(IsamError);
      return r;
    }
    r.writes_to.push_back(files.writes());
    r.commits_to.push_back(files.commits());
    std::string now = Picture(kName);
    std::vector<StoreDescriptor> now_headers = ReadHeaders(kName);
    CountEvents(r.calls[j], headers, now_headers, ChangedLines(picture, now), r.events);
    r.digest.push_back(Digest(now));
    picture = std::move(now);
    headers = std::move(now_headers);
  }
  FileblockClose(fb);
  StopRecordStore();
  return r;
}

// RunReference over in-memory files of its own, installed for the run only: the shared
// reference of a test program, which its tests replay from the snapshots.
inline Reference RunReferenceInMemory(Workload calls, size_t snapshot_every, int32_t pool) {
  ScopedFaultFiles files;
  return RunReference(*files, std::move(calls), snapshot_every, pool);
}

// The state after call `j` in the reference, found again from its snapshot.
inline Fileblock* ReplayUpTo(FaultFiles& files, const Reference& r, size_t j, WorkloadState& state,
                             int32_t pool) {
  const Snapshot& s = r.snapshots[r.snapshot_of[j]];
  Fileblock* fb = OpenAtSnapshot(files, s, pool);
  state = s.state;
  for (size_t i = s.call; fb != nullptr && i < j; ++i) {
    if (!RunCall(fb, r.calls[i], state)) return nullptr;
  }
  return fb;
}

}  // namespace store::save_test
