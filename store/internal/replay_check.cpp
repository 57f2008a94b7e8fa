/*
 * Keeps one process-wide key builder and binds a copy of it to an open fileblock as a check. The
 * check reads the records that the entries name, rebuilds their keys and stops at the first
 * difference, which sets the flag on the device.
 */
#include "store/internal/replay_check.h"

#include <map>
#include <vector>

#include "store/internal/data_file.h"
#include "store/internal/fileblock.h"
#include "store/internal/slots.h"
#include "store/keys.h"

namespace store {
namespace {

// The Total Score index of the participant fileblock stores its keys reversed.
constexpr int kReversedIndex = 2;
constexpr int kReversedKeyLength = 5;

BuildKeyProc& KeyProc() {
  static BuildKeyProc proc;
  return proc;
}

// A deleted record keeps its chain link in these four bytes, -1 at the chain's end, so zero means
// live.
bool Live(std::span<const uint8_t> record) {
  return record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0;
}

// Marks the fileblock unclean on the device: UpdateFlag 1, as a rebuild wants it.
Status MarkUnclean(Fileblock& fb) {
  const uint8_t one = 1;
  if (!fb.data.file->WriteAt(kUpdateFlagOffset, std::span(&one, 1)).ok() ||
      !fb.data.file->Commit().ok()) {
    return Status(kErrReplayFailed);
  }
  return Status(kErrNotClosed);
}

Status CheckNamed(Fileblock& fb, const BuildKeyProc& build_key,
                  const std::vector<NamedEntry>& named) {
  const StoreDescriptor& data = fb.data_descriptor();
  std::map<int32_t, std::vector<uint8_t>> records;  // read once each
  for (const NamedEntry& entry : named) {
    // With slots_used 10, refs 1 to 10 pass; slot 0 holds the header.
    if (entry.ref < 1 || static_cast<uint32_t>(entry.ref) > data.slots_used) return MarkUnclean(fb);
    auto [at, fresh] = records.try_emplace(entry.ref);
    std::vector<uint8_t>& record = at->second;
    if (fresh) {
      record.resize(data.size);
      Status read = fb.data.file->ReadAt(SlotPosition(fb, 0, entry.ref), record);
      // Tested before the general failure, which would return without marking the fileblock.
      if (read.code() == kErrShortRead) return MarkUnclean(fb);  // the record is not there
      if (!read.ok()) return Status(kErrReplayFailed);
    }
    if (!Live(record) || StoredIndexKey(build_key, record, entry.key_number) != entry.key) {
      return MarkUnclean(fb);
    }
  }
  return Status::Ok();
}

}  // namespace

ReplayCheck ReplayKeyCheck(Fileblock& fb) {
  const BuildKeyProc build_key = KeyProc();
  if (!build_key) return nullptr;
  // fb is held by reference and must outlive the returned function.
  return [&fb, build_key](const std::vector<NamedEntry>& named) {
    return CheckNamed(fb, build_key, named);
  };
}

std::string StoredIndexKey(const BuildKeyProc& build_key, std::span<const uint8_t> record,
                           int key_number, std::string* built) {
  std::string key = build_key(record, key_number);
  if (key.size() > static_cast<size_t>(kMaxKeyLength)) key.resize(kMaxKeyLength);
  std::string stored = key_number == kReversedIndex ? ReverseSortKey(key, kReversedKeyLength) : key;
  // Moved only after stored is made from key; built thus gets the cut but unreversed key.
  if (built != nullptr) *built = std::move(key);
  return stored;
}

}  // namespace store

// An empty proc turns the check off for later ReplayKeyCheck calls.
void SetReplayKeyCheck(BuildKeyProc proc) { store::KeyProc() = std::move(proc); }
