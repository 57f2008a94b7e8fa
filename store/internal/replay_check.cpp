#include "store/internal/replay_check.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/internal/btree.h"
#include "store/internal/data_file.h"
#include "store/internal/fileblock.h"
#include "store/internal/slots.h"
#include "store/keys.h"

namespace store {
namespace {

BuildKeyProc& KeyProc() {
  static BuildKeyProc proc;
  return proc;
}

// A deleted record keeps its chain link in these four bytes, -1 at the chain's end, so zero means
// live.
bool Live(std::span<const uint8_t> record) {
  return record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0;
}

// Refuses the fileblock for a rebuild, naming the cause for a verifier: the journal's
// first byte says a change cut off in Save mode could not be finished (it stays when the
// journal is emptied), and UpdateFlag 1 makes every open refuse the fileblock.
// kErrNotClosed; kErrReplayFailed when the marks cannot be written (the journal then
// waits for the next open).
Status RefuseCutChange(Fileblock& fb) {
  const uint8_t mark = kJournalMarkCutChange;
  const uint8_t one = 1;
  if (!fb.journal.file->WriteAt(0, std::span(&mark, 1)).ok() || !fb.journal.file->Commit().ok() ||
      !fb.data.file->WriteAt(kUpdateFlagOffset, std::span(&one, 1)).ok() || !fb.data.file->Commit().ok()) {
    return Status(kErrReplayFailed);
  }
  return Status(kErrNotClosed);
}

// An entry the replay gave back that its record no longer gives: the old key of a record
// the unit rewrote, whose new bytes reached the disk.
struct StaleEntry {
  int key_number = 0;
  int32_t ref = 0;
  std::string old_key;
  std::string new_key;
};

// Puts each record's new keys in place of the stale entries: every stale entry must go
// and its record's key come in (a key another record holds in an index without
// duplicates, or an entry that is not there, leaves the change unfinished).
Status ReplaceStaleEntries(Fileblock& fb, const std::vector<StaleEntry>& stale) {
  for (const StaleEntry& entry : stale) {
    STORE_RETURN_IF_ERROR(RemoveEntry(fb, entry.key_number, entry.ref, entry.old_key));
  }
  for (const StaleEntry& entry : stale) {
    STORE_RETURN_IF_ERROR(InsertEntry(fb, entry.key_number, entry.ref, entry.new_key));
  }
  return Status::Ok();
}

Status CheckNamed(Fileblock& fb, const BuildKeyProc& build_key, const std::vector<NamedEntry>& named,
                  ReplayFinish& finish, ReplayFinish& unfinished) {
  const StoreDescriptor& data = fb.data_descriptor();
  std::map<int32_t, std::vector<uint8_t>> records;  // read once each
  std::vector<StaleEntry> stale;
  std::set<std::pair<int, int32_t>> seen;  // (index, record) of a stale entry: one each
  for (const NamedEntry& entry : named) {
    if (entry.ref < 1 || static_cast<uint32_t>(entry.ref) > data.slots_used) return RefuseCutChange(fb);
    auto [at, fresh] = records.try_emplace(entry.ref);
    std::vector<uint8_t>& record = at->second;
    if (fresh) {
      record.resize(data.size);
      Status read = fb.data.file->ReadAt(SlotPosition(fb, 0, entry.ref), record);
      if (read.code() == kErrShortRead) return RefuseCutChange(fb);  // the record is not there
      if (!read.ok()) return Status(kErrReplayFailed);
    }
    // A deleted record under an entry is no change cut off: damage.
    if (!Live(record)) return RefuseCutChange(fb);
    std::string key = StoredIndexKey(build_key, record, entry.key_number);
    if (key == entry.key) continue;
    if (!seen.insert({entry.key_number, entry.ref}).second) return RefuseCutChange(fb);
    stale.push_back(StaleEntry{entry.key_number, entry.ref, entry.key, std::move(key)});
  }
  if (stale.empty()) return Status::Ok();
  finish = [&fb, stale] { return ReplaceStaleEntries(fb, stale); };
  unfinished = [&fb] { return RefuseCutChange(fb); };
  return Status::Ok();
}

}  // namespace

ReplayCheck ReplayKeyCheck(Fileblock& fb) {
  const BuildKeyProc build_key = KeyProc();
  if (!build_key) return nullptr;
  return [&fb, build_key](const std::vector<NamedEntry>& named, ReplayFinish& finish, ReplayFinish& unfinished) {
    return CheckNamed(fb, build_key, named, finish, unfinished);
  };
}

std::string StoredIndexKey(const BuildKeyProc& build_key, std::span<const uint8_t> record,
                           int key_number, std::string* built) {
  std::string key = build_key(record, key_number);
  if (key.size() > static_cast<size_t>(kMaxKeyLength)) key.resize(kMaxKeyLength);
  if (key_number != kReversedKeyIndex) {
    if (built != nullptr) *built = key;
    return key;
  }
  std::string stored = ReverseSortKey(key, kReversedKeyLength);
  if (built != nullptr) *built = std::move(key);
  return stored;
}

void SetReplayKeyBuilder(BuildKeyProc build_key) { KeyProc() = std::move(build_key); }

}  // namespace store
