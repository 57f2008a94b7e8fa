/*
 * Feeds participant records into one bulk load and refuses repeated last names on the way. The
 * constructor settles which test for repeats applies, by whether index 1 holds keys. Add begins
 * the load with the first row that reaches the store and hands over the record with its keys;
 * Finish completes the load. IsamSuccess and IsamError are read right after a store call, and
 * Failure copies the error into the Result.
 */
#include "tool/bulk_import.h"

#include <array>
#include <cstring>
#include <functional>

#include "participant/participant_store.h"
#include "store/bulk_load.h"
#include "store/errors.h"

namespace tool {

std::string_view NameSet::At(uint32_t entry) const {
  const char* p = keys_.data() + static_cast<std::size_t>(entry) * kWidth;
  return std::string_view(p + 1, static_cast<unsigned char>(p[0]));
}

void NameSet::Grow() {
  // Sizes run 1024, 2048 and on, powers of two, so that hash & mask stays inside the table and
  // reaches every slot.
  std::vector<uint32_t> bigger(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::size_t mask = bigger.size() - 1;
  for (uint32_t slot : slots_) {
    if (slot == 0) continue;
    std::size_t at = std::hash<std::string_view>{}(At(slot - 1)) & mask;
    while (bigger[at] != 0) at = (at + 1) & mask;
    bigger[at] = slot;
  }
  slots_.swap(bigger);
}

bool NameSet::Insert(std::string_view key) {
  // A longer key is cut to 31 bytes, so keys alike in their first 31 bytes count as one.
  if (key.size() >= kWidth) key = key.substr(0, kWidth - 1);
  // The 513th key doubles 1024 slots. Free slots end the probing, and the place is computed after
  // Grow because the mask changes.
  if ((count_ + 1) * 2 > slots_.size()) Grow();  // at most half full
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = std::hash<std::string_view>{}(key) & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    if (At(slots_[at] - 1) == key) return false;
  }
  const std::size_t offset = keys_.size();
  keys_.resize(offset + kWidth, 0);
  keys_[offset] = static_cast<char>(key.size());
  std::memcpy(keys_.data() + offset + 1, key.data(), key.size());
  slots_[at] = static_cast<uint32_t>(count_ + 1);
  ++count_;
  return true;
}

BulkImport::BulkImport(Fileblock* fileblock) : fileblock_(fileblock) {
  names_in_index_ = KeyCount(fileblock, participant::kKeyLastName) > 0;
}

BulkImport::Result BulkImport::Failure(std::string step) {
  failed_ = true;
  Result r;
  r.outcome = Outcome::kFailed;
  r.error = IsamError;
  r.step = std::move(step);
  return r;
}

BulkImport::Result BulkImport::Add(const participant::ParticipantRecord& record) {
  const std::string name = participant::ParticipantKey(record, participant::kKeyLastName);
  // Into an empty index 1 the names of the file are kept apart here; into a filled one
  // the insertion of the name at once is the test (10230: the name exists).
  if (!names_in_index_ && !names_.Insert(name)) return Result{Outcome::kNameExists, 0, {}};
  if (!begun_) {
    BulkLoadBegin(fileblock_, names_in_index_);
    if (!IsamSuccess) return Failure("BulkLoadBegin");
    begun_ = true;
  }
  std::array<std::string, participant::kParticipantKeyCount> stored;
  std::array<std::string_view, participant::kParticipantKeyCount> keys;
  for (int k = 1; k <= participant::kParticipantKeyCount; ++k) {
    // keys only views these strings, so stored must live until BulkLoadRecord returns.
    stored[k - 1] = k == participant::kKeyLastName ? name : participant::StoredParticipantKey(record, k);
    keys[k - 1] = stored[k - 1];
  }
  RecordRef ref = 0;
  BulkLoadRecord(fileblock_, ref, record.Bytes(), keys);
  // Tested before IsamSuccess: a name already present refuses this row only and must not set
  // failed_.
  if (names_in_index_ && IsamError == store::kErrEntryPresent) return Result{Outcome::kNameExists, 0, {}};
  if (!IsamSuccess) return Failure("storing the record (BulkLoadRecord)");
  return Result{};
}

BulkImport::Result BulkImport::Finish() {
  if (!begun_) return Result{};
  begun_ = false;
  BulkLoadFinish(fileblock_);
  if (!IsamSuccess) return Failure("building the indexes (BulkLoadFinish)");
  return Result{};
}

}  // namespace tool
