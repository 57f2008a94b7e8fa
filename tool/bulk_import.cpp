#include "tool/bulk_import.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "participant/participant_store.h"
#include "store/bulk_load.h"
#include "store/errors.h"

namespace tool {

namespace {

// A hash of a short key: 8 bytes at a time, mixed by multiplication.
uint64_t HashKey(std::string_view key) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = key.size() * kMul;
  std::size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, key.data() + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  uint64_t w = 0;
  if (i < key.size()) std::memcpy(&w, key.data() + i, key.size() - i);
  h = (h ^ w) * kMul;
  return h ^ (h >> 32);
}

}  // namespace

std::string_view NameSet::At(uint32_t entry) const {
  const char* p = keys_.data() + static_cast<std::size_t>(entry) * kWidth;
  return std::string_view(p + 1, static_cast<unsigned char>(p[0]));
}

void NameSet::Grow() {
  // A slot's tag is its place in any table, so the keys are not read again.
  std::vector<uint64_t> bigger(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::size_t mask = bigger.size() - 1;
  for (uint64_t slot : slots_) {
    if (slot == 0) continue;
    std::size_t at = static_cast<std::size_t>(slot >> 32) & mask;
    while (bigger[at] != 0) at = (at + 1) & mask;
    bigger[at] = slot;
  }
  slots_.swap(bigger);
}

uint64_t NameSet::Hash(std::string_view key) { return HashKey(key.substr(0, kWidth - 1)); }

void NameSet::Prefetch(uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::size_t>(hash >> 32) & (slots_.size() - 1)]);
}

bool NameSet::Insert(std::string_view key, uint64_t hash) {
  if (key.size() >= kWidth) key = key.substr(0, kWidth - 1);
  if ((count_ + 1) * 2 > slots_.size()) Grow();  // at most half full
  const std::size_t mask = slots_.size() - 1;
  const uint64_t tag = hash >> 32;
  std::size_t at = static_cast<std::size_t>(tag) & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    // Only a slot of the same tag can hold the key: most slots are passed unread.
    if ((slots_[at] >> 32) == tag && At(static_cast<uint32_t>(slots_[at]) - 1) == key) return false;
  }
  if (keys_.size() == keys_.capacity()) keys_.reserve(std::max<std::size_t>(keys_.size() * 2, 1024 * kWidth));
  const std::size_t offset = keys_.size();
  keys_.resize(offset + kWidth, 0);
  keys_[offset] = static_cast<char>(key.size());
  std::memcpy(keys_.data() + offset + 1, key.data(), key.size());
  slots_[at] = (tag << 32) | static_cast<uint64_t>(count_ + 1);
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
  // What of the load reached the data file: the rows taken come first.
  BulkLoadState state;
  BulkLoadStatus(fileblock_, state);
  if (IsamSuccess) {
    stored_ = std::clamp(state.stored, 0, added());
    r.file = state.failedFile;
  } else {
    stored_ = 0;  // nothing can be vouched for
  }
  return r;
}

int BulkImport::first_unstored_line() const {
  return stored_ < added() ? lines_[static_cast<std::size_t>(stored_)] : 0;
}

BulkImport::Result BulkImport::Add(const participant::ParticipantRecord& record, int line) {
  // The name's slot in the set is fetched from memory while the keys are built.
  uint64_t name_hash = 0;
  if (!names_in_index_) {
    char name[participant::kMaxParticipantKey];
    name_hash = NameSet::Hash(
        std::string_view(name, participant::ParticipantKeyInto(record, participant::kKeyLastName, name)));
    names_.Prefetch(name_hash);
  }
  const participant::StoredParticipantKeys keys(record);
  // Into an empty index 1 the names of the file are kept apart here; into a filled one
  // the insertion of the name at once is the test (kErrEntryPresent: the name exists).
  if (!names_in_index_ && !names_.Insert(keys.views()[participant::kKeyLastName - 1], name_hash)) {
    return Result{Outcome::kNameExists, 0, {}, {}};
  }
  if (!begun_) {
    BulkLoadBegin(fileblock_, names_in_index_);
    if (!IsamSuccess) return Failure("BulkLoadBegin");
    begun_ = true;
  }
  RecordRef ref = 0;
  BulkLoadRecord(fileblock_, ref, record.Bytes(), keys.views());
  if (names_in_index_ && IsamError == store::kErrEntryPresent) return Result{Outcome::kNameExists, 0, {}, {}};
  if (!IsamSuccess) return Failure("storing the record (BulkLoadRecord)");
  lines_.push_back(line);
  return Result{};
}

BulkImport::Result BulkImport::Finish() {
  if (!begun_) return Result{};
  begun_ = false;
  BulkLoadFinish(fileblock_);
  if (!IsamSuccess) return Failure("finishing the load (BulkLoadFinish)");
  stored_ = added();
  return Result{};
}

}  // namespace tool
