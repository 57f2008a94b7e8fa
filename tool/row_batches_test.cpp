/*
 * Drives RowBatches with made-up participants on files that can be made to fail, and checks how
 * many rows stand, wait or are lost. BatchFileblock starts the record store, then creates and
 * opens the fileblock; its Add feeds rows through BeforeRow, AddParticipant and RowDone in that
 * order. The tests end the last batch themselves, and CloseAndCheck must then find nothing wrong,
 * so that both the counts and the state on disk are checked.
 */
#include "tool/row_batches.h"

#include <gtest/gtest.h>

#include "participant/club_test_support.h"
#include "store/errors.h"
#include "testing/fault_files.h"
#include "store/verifier.h"
#include "tool/participant_changes.h"
#include "tool/participant_check.h"

namespace tool {
namespace {

// The letters after ROW are i in base 26, lowest digit first: 0 gives ROW, 1 gives ROWB, 26 gives
// ROWAB. No two indexes share a name.
participant::ParticipantRecord Participant(int i) {
  std::string last = "ROW";
  for (int k = i; k > 0; k /= 26) last += static_cast<char>('A' + k % 26);
  return participant::testing::MakeRecord({last, "FIRST", 0, 0, {i % 500}, "CLUB", "", i % 2 ? "REGINA" : "QUEBEC"});
}

// A fileblock on the fault layer, opened in Save mode or not.
class BatchFileblock {
 public:
  explicit BatchFileblock(bool save_mode, int32_t pool = 10000) {
    StartRecordStore(0, pool, 0);
    EXPECT_TRUE(participant::CreateParticipantFileblock("Arch"));
    FileblockOpen(fb_, "Arch", false, false, save_mode, false);
    EXPECT_TRUE(IsamSuccess) << IsamError;
  }
  ~BatchFileblock() {
    if (fb_ != nullptr) FileblockClose(fb_);
    StopRecordStore();
  }
  Fileblock* fb() { return fb_; }
  store::FaultFiles& files() { return *files_; }
  // Rows first..last-1 added in batches; false at the first that failed.
  bool Add(RowBatches& batches, int first, int last) {
    for (int i = first; i < last; ++i) {
      batches.BeforeRow(i + 2);  // the line of row i below a header row
      if (AddParticipant(fb_, Participant(i)).outcome != ChangeOutcome::kDone) return false;
      if (!batches.RowDone()) return false;
    }
    return true;
  }
  std::vector<std::string> CloseAndCheck() {
    // The participants are checked while the fileblock is open; the verifier goes by name and runs
    // once it is closed.
    std::vector<std::string> findings = CheckParticipants(fb_);
    FileblockClose(fb_);
    const auto report = store::VerifyFileblock("Arch");
    findings.insert(findings.end(), report.findings.begin(), report.findings.end());
    return findings;
  }

 private:
  // Declared first, so the fault layer is in place before the constructor body opens files and
  // goes only after the destructor has stopped the store.
  store::ScopedFaultFiles files_;
  Fileblock* fb_ = nullptr;
};

TEST(RowBatches, SaveModeRowsGoInBatchesOfFiveHundredWrittenWhole) {
  BatchFileblock fileblock(true);
  RowBatches batches(fileblock.fb(), true);
  // Counting starts here, so that nothing done while creating and opening the fileblock is in the
  // 8.
  fileblock.files().ResetCounters();
  ASSERT_TRUE(fileblock.Add(batches, 0, 1200));
  EXPECT_EQ(batches.done(), 1000);
  EXPECT_EQ(batches.in_flight(), 200);
  EXPECT_EQ(fileblock.files().commits(), 8u) << "two batches of four commits";
  ASSERT_TRUE(batches.End());
  EXPECT_EQ(batches.done(), 1200);
  EXPECT_EQ(RecordCount(fileblock.fb()), 1200);
  EXPECT_EQ(fileblock.CloseAndCheck(), std::vector<std::string>{});
}

// A failure in the third batch undoes that batch, the rows of the first two stand.
TEST(RowBatches, AFailureUndoesTheBatchInFlightAndNoRowBeforeIt) {
  struct Case {
    const char* what;
    bool at_row;  // the fault fires in a row's change, else at the batch's own end
  } cases[] = {{"a row's change fails", true}, {"the batch's end fails", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BatchFileblock fileblock(true);
    RowBatches batches(fileblock.fb(), true);
    ASSERT_TRUE(fileblock.Add(batches, 0, 1000));
    ASSERT_EQ(batches.done(), 1000);
    // Deleted slots: the next adds reuse them, each reading a DeletedLink from the file.
    for (int i = 0; i < 150; ++i) {
      RecordRef ref = 0;
      IndexFind(fileblock.fb(), 1, ref, participant::ParticipantKey(Participant(i), 1));
      ASSERT_EQ(DeleteParticipant(fileblock.fb(), ref, Participant(i)).outcome, ChangeOutcome::kDone);
    }
    // The 150 free slots outlast these 100 rows: 50 remain, so row 1100 still has a DeletedLink to
    // read when the fault waits for it.
    ASSERT_TRUE(fileblock.Add(batches, 1000, 1100));
    if (c.at_row) {
      fileblock.files().FailRead(1, store::Fault::kIoError);  // the next row's DeletedLink
      EXPECT_FALSE(fileblock.Add(batches, 1100, 1200));
      EXPECT_FALSE(batches.End());
    } else {
      fileblock.files().FailCommit(2, store::Fault::kIoError);  // the index file's
      EXPECT_FALSE(batches.End());
    }
    fileblock.files().ClearFaults();
    EXPECT_EQ(batches.done(), 1000);
    EXPECT_EQ(batches.lost(), 100);
    // Row 1000 was the first of the undone batch, and its line is 1000 + 2.
    EXPECT_EQ(batches.lost_from(), 1002);
    EXPECT_EQ(store::ErrorKindOf(batches.error()), store::ErrorKind::kUndone);
    // 1000 rows less the 150 deleted; the 100 in flight are gone.
    EXPECT_EQ(RecordCount(fileblock.fb()), 850);
    EXPECT_EQ(fileblock.CloseAndCheck(), std::vector<std::string>{});
  }
}

TEST(RowBatches, ABatchEndsSoonerWhenItsBeforeImagesFillTheirShareOfThePool) {
  BatchFileblock fileblock(true, 0x40000000);
  RowBatches batches(fileblock.fb(), true);
  ASSERT_TRUE(fileblock.Add(batches, 0, 300));
  // 300 rows stay below the 500 of a full batch, so what is done before End comes from the pool's
  // share; 299 allows for one row in flight.
  EXPECT_GE(batches.done(), 299) << "a row fills the share of an 8-buffer pool";
  ASSERT_TRUE(batches.End());
  EXPECT_EQ(fileblock.CloseAndCheck(), std::vector<std::string>{});
}

TEST(RowBatches, OutsideSaveModeEveryRowIsDoneAtOnce) {
  BatchFileblock fileblock(false);
  RowBatches batches(fileblock.fb(), false);
  ASSERT_TRUE(fileblock.Add(batches, 0, 30));
  EXPECT_EQ(batches.done(), 30);
  EXPECT_EQ(batches.in_flight(), 0);
  EXPECT_TRUE(batches.End());
  EXPECT_EQ(fileblock.CloseAndCheck(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tool
