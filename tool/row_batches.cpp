/*
 * Counts rows through the open unit: BeforeRow opens one on demand, RowDone ends it when full, and
 * End moves the rows in flight to done or lost.
 */
#include "tool/row_batches.h"

namespace tool {

void RowBatches::BeforeRow(int line) {
  last_line_ = line;
  if (!save_mode_ || unit_ != nullptr) return;
  unit_ = std::make_unique<participant::ChangeUnit>(fileblock_);
  first_line_ = line;
}

bool RowBatches::RowDone() {
  if (!save_mode_) {
    ++done_;
    return true;
  }
  ++in_flight_;
  if (in_flight_ < kBatchRows && !SaveUnitFull(fileblock_)) return true;
  return End();
}

bool RowBatches::End() {
  if (unit_ == nullptr) return true;
  const bool written = unit_->End(true);
  // Copied before the unit is destroyed, so that nothing done there can replace the error of this
  // end.
  error_ = IsamError;
  unit_.reset();
  if (written) {
    done_ += in_flight_;
  } else {
    lost_ = in_flight_;
    lost_from_ = first_line_;
    lost_to_ = last_line_;
  }
  in_flight_ = 0;
  return written;
}

void RowBatches::Unstored(int rows, int from_line) {
  done_ -= rows;
  lost_ = rows;
  lost_from_ = from_line;
  lost_to_ = last_line_;
}

}  // namespace tool
