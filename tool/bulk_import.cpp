#include "tool/bulk_import.h"

#include <algorithm>
#include <cstring>

#include "participant/participant_store.h"
#include "store/bulk_load.h"
#include "store/errors.h"

namespace tool {

void TakenLines::Add(int line) {
  if (count_ == 0 || line != last_line_ + 1) runs_.push_back(Run{count_, line});
  last_line_ = line;
  ++count_;
}

int TakenLines::LineOf(int taken) const {
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), taken,
                                      [](int t, const Run& run) { return t < run.first_taken; });
  const Run& run = *(after - 1);
  return run.first_line + (taken - run.first_taken);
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
    refused_ = std::clamp(state.refused, 0, added());
    stored_ = std::clamp(state.stored, 0, added() - refused_);
    r.file = state.failedFile;
  } else {
    stored_ = 0;  // nothing can be vouched for
  }
  return r;
}

int BulkImport::first_unstored_line() const {
  // Rows are refused only once every row is stored: the rows not stored follow the stored.
  return stored_ < added() - refused_ ? lines_.LineOf(stored_) : 0;
}

BulkImport::Result BulkImport::Add(const participant::ParticipantRecord& record, int line) {
  if (!begun_) {
    BulkLoadBegin(fileblock_, BulkRepeatedKey::kRefuse, [this](int32_t taken, std::span<const uint8_t> bytes) {
      participant::ParticipantRecord refused;
      std::copy_n(bytes.begin(), std::min(bytes.size(), refused.Bytes().size()), refused.Bytes().begin());
      ++refused_;
      if (refused_row_ != nullptr && *refused_row_) (*refused_row_)(lines_.LineOf(taken), refused);
    });
    if (!IsamSuccess) return Failure("BulkLoadBegin");
    begun_ = true;
  }
  const participant::StoredParticipantKeys keys(record);
  RecordRef ref = 0;
  BulkLoadRecord(fileblock_, ref, record.Bytes(), keys.views());
  // Into a filled index 1 the name goes in at once: 10230, the name exists.
  if (IsamError == store::kErrEntryPresent) return Result{Outcome::kNameExists, 0, {}, {}};
  if (!IsamSuccess) return Failure("storing the record (BulkLoadRecord)");
  lines_.Add(line);
  return Result{};
}

BulkImport::Result BulkImport::Finish(const RefusedRow& refused) {
  if (!begun_) return Result{};
  begun_ = false;
  refused_row_ = &refused;
  BulkLoadFinish(fileblock_);
  refused_row_ = nullptr;
  if (!IsamSuccess) return Failure("finishing the load (BulkLoadFinish)");
  stored_ = added() - refused_;
  return Result{};
}

}  // namespace tool
