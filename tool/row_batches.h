// The rows of a Save-mode import or remove gathered into batches, each one unit of the
// record store (participant::ChangeUnit): a batch reaches the disk whole, so a crash or a
// failure part-way loses at most the batch in flight and never a row of an earlier one,
// and no participant is ever left half added or half removed. A batch ends after
// kBatchRows rows, or sooner when its before-images fill its share of the page pool
// (SaveUnitFull); between batches the journal is empty. Outside Save mode there are no
// batches: each row's change is done the moment it is made.
//
// Use: BeforeRow before each row's change, RowDone after one that went through, End
// when the rows end or a row failed. The fileblock must stay open meanwhile.
#pragma once

#include <cstdint>
#include <memory>

#include "participant/participant_store.h"
#include "store/isam.h"

namespace tool {

class RowBatches {
 public:
  static constexpr int kBatchRows = 500;

  RowBatches(Fileblock* fileblock, bool save_mode) : fileblock_(fileblock), save_mode_(save_mode) {}

  // Opens a batch for the row at `line` when none is open.
  void BeforeRow(int line);
  // The row's change went through. Ends the batch when it is full; false when that end
  // failed (the batch was undone: see lost()).
  bool RowDone();
  // Ends the batch in flight, keeping its rows; false when that failed and they were
  // undone. After a row's change failed in Save mode the batch is undone already, and
  // End says so.
  bool End();
  // Outside Save mode: `rows` of the rows counted done, from the one at `from_line` on,
  // are not on the disk after all (a bulk load failed part-way); they count as lost.
  void Unstored(int rows, int from_line);

  int done() const { return done_; }             // rows whose changes stand
  int in_flight() const { return in_flight_; }   // rows of the open batch
  int lost() const { return lost_; }             // rows of the batch whose end failed
  int lost_from() const { return lost_from_; }   // its first line
  int lost_to() const { return lost_to_; }       // the line of its last row
  std::int16_t error() const { return error_; }  // the IsamError of the failed end

 private:
  Fileblock* fileblock_;
  bool save_mode_;
  std::unique_ptr<participant::ChangeUnit> unit_;
  int done_ = 0;
  int in_flight_ = 0;
  int first_line_ = 0;
  int last_line_ = 0;
  int lost_ = 0;
  int lost_from_ = 0;
  int lost_to_ = 0;
  std::int16_t error_ = 0;
};

}  // namespace tool
