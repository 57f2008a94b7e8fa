/*
 * Runs inserts, reads, rewrites and removals through the public calls on a real file in a
 * temporary directory, then checks both what the calls return and the raw bytes of the data file.
 * The fixture creates a fileblock of 24-byte records and opens it outside Save mode; tests reopen
 * it to prove that state comes back from disk. Slot numbers are predictable because each test
 * starts with a new file, whose first insert gives 1. The raw bytes are read by file name beside
 * the open handle, so they show only what the store has already written.
 */
#include "store/internal/data_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/isam.h"
#include "store/byte_order.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

using testing_support::FileBytes;

// At least 21, so that the DataHeader fits in slot 0. Record n starts at byte 24 × n, record 2 at
// 48.
constexpr int32_t kLength = 24;

std::vector<uint8_t> Record(uint8_t fill) {
  std::vector<uint8_t> r(kLength, fill);
  PutI32(r.data(), 0);  // DeletedLink of a live record
  return r;
}

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileblockCreate(name_, kLength, 0, {});
    ASSERT_TRUE(IsamSuccess) << IsamError;
    Open(false);
  }
  void TearDown() override {
    if (fb_ != nullptr) FileblockClose(fb_);
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void Open(bool save_mode) {
    FileblockOpen(fb_, name_, false, false, save_mode, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  void Reopen(bool save_mode = false) {
    FileblockClose(fb_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    Open(save_mode);
  }
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  RecordRef Insert(uint8_t fill) {
    RecordRef ref = 0;
    RecordInsert(fb_, ref, Record(fill));
    EXPECT_TRUE(IsamSuccess) << IsamError;
    return ref;
  }
  uint8_t UpdateFlagOnDisk() const { return FileBytes(dir_.File("Arch.DAT")).at(20); }

  testing_support::StoreSession session_;
  testing_support::TempDir dir_;
  // Built from dir_, so it must stay declared after it.
  std::string name_ = dir_.File("Arch");
  Fileblock* fb_ = nullptr;
};

TEST_F(DataFileTest, DeletedSlotsAreReusedNewestFirstThenTheFileGrows) {
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(Insert(static_cast<uint8_t>(i)), i);
  RecordRemove(fb_, 3);
  RecordRemove(fb_, 5);
  ASSERT_TRUE(IsamSuccess);
  // The chain is a stack: 5 → 3 → end, with the links in the slots' first bytes.
  std::vector<uint8_t> slot(kLength);
  // A freed slot can still be read: ReadRecord checks the ref and the buffer length, not the
  // DeletedLink.
  RecordRead(fb_, 5, slot);
  EXPECT_EQ(GetI32(slot.data()), 3);
  RecordRead(fb_, 3, slot);
  EXPECT_EQ(GetI32(slot.data()), -1);

  // The passes depend on each other: the first fills slots 5 and 3 and grows the file to slot 7,
  // and the second removes all three again.
  for (bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "after a reopen" : "while open");
    if (reopen) {
      RecordRemove(fb_, 5);
      RecordRemove(fb_, 3);
      RecordRemove(fb_, 7);
      Reopen();  // the chain is now 7 → 3 → 5
      EXPECT_EQ(Insert(10), 7);
      EXPECT_EQ(Insert(11), 3);
      EXPECT_EQ(Insert(12), 5);
      // The chain is used up after three inserts, so the fourth takes a new slot after SlotsUsed
      // 7.
      EXPECT_EQ(Insert(13), 8);
    } else {
      EXPECT_EQ(Insert(7), 5);
      EXPECT_EQ(Insert(8), 3);
      EXPECT_EQ(Insert(9), 7);
    }
  }
}

TEST_F(DataFileTest, CountsFollowAddsAndDeletesAndSurviveAReopen) {
  for (int i = 1; i <= 10; ++i) Insert(static_cast<uint8_t>(i));
  for (RecordRef ref : {2, 4, 6, 8}) RecordRemove(fb_, ref);
  for (bool reopened : {false, true}) {
    if (reopened) Reopen();
    EXPECT_EQ(RecordCount(fb_), 6);
    EXPECT_EQ(DeletedRecordCount(fb_), 4);
    EXPECT_TRUE(IsamSuccess);
  }
  // Slot 0 and ten record slots make 11 × 24 = 264 bytes; a removal only links its slot into the
  // chain and never shortens the file.
  EXPECT_EQ(FileBytes(dir_.File("Arch.DAT")).size(), 11u * kLength);
}

TEST_F(DataFileTest, RecordLengthIsTheSlotSizeAndZeroForAClosedHandle) {
  EXPECT_EQ(RecordLength(fb_), kLength);
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(RecordLength(nullptr), 0);
  EXPECT_EQ(IsamError, kErrBadHandle);
}

TEST_F(DataFileTest, RecordsReadBackAsWrittenAndRewritesKeepTheirNumber) {
  RecordRef a = Insert(0x11);
  RecordRef b = Insert(0x22);
  RecordRewrite(fb_, a, Record(0x33));
  ASSERT_TRUE(IsamSuccess);
  Reopen();
  std::vector<uint8_t> got(kLength);
  RecordRead(fb_, a, got);
  EXPECT_EQ(got, Record(0x33));
  RecordRead(fb_, b, got);
  EXPECT_EQ(got, Record(0x22));
  EXPECT_EQ(RecordCount(fb_), 2);
}

TEST_F(DataFileTest, RefusedRefsAndShortBuffersGiveTheirNumbersAndChangeNothing) {
  Insert(1);
  Insert(2);
  // Closing writes the header with UpdateFlag 0, so the image taken next is settled. A refused
  // call that got as far as FirstChange would turn byte 20 to 1 and fail the last comparison.
  Reopen();
  const std::vector<uint8_t> before = FileBytes(dir_.File("Arch.DAT"));
  std::vector<uint8_t> buffer(kLength);
  std::vector<uint8_t> short_buffer(kLength - 1);
  struct Case {
    const char* what;
    std::function<void()> call;
    int16_t error;
  };
  // With two records the file is 72 bytes long and slot 3 would start at 72, so a read there finds
  // nothing, while rewrite and remove refuse 3 against SlotsUsed.
  const Case cases[] = {
      {"read past the last slot", [&] { RecordRead(fb_, 3, buffer); }, kErrShortRead},
      {"read of slot 0", [&] { RecordRead(fb_, 0, buffer); }, kErrShortRead},
      {"read of a negative ref", [&] { RecordRead(fb_, -4, buffer); }, kErrShortRead},
      {"read into a short buffer", [&] { RecordRead(fb_, 1, short_buffer); }, kErrRecordTooShort},
      {"rewrite of 0", [&] { RecordRewrite(fb_, 0, Record(9)); }, kErrRewriteZero},
      {"rewrite of a negative ref", [&] { RecordRewrite(fb_, -1, Record(9)); }, kErrRewriteZero},
      {"rewrite past SlotsUsed", [&] { RecordRewrite(fb_, 3, Record(9)); }, kErrRewriteZero},
      {"rewrite from a short buffer", [&] { RecordRewrite(fb_, 1, short_buffer); }, kErrRecordTooShort},
      {"remove of 0", [&] { RecordRemove(fb_, 0); }, kErrRemoveZero},
      {"remove past SlotsUsed", [&] { RecordRemove(fb_, 3); }, kErrRemoveZero},
      {"insert from a short buffer",
       [&] {
         RecordRef ref = 0;
         RecordInsert(fb_, ref, short_buffer);
       },
       kErrRecordTooShort},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_FALSE(IsamSuccess) << c.what;
    EXPECT_EQ(IsamError, c.error) << c.what;
  }
  EXPECT_EQ(RecordCount(fb_), 2);
  EXPECT_EQ(FileBytes(dir_.File("Arch.DAT")), before);
}

// Every changing call marks the fileblock unclean on disk before it changes anything,
// the rewrite included: a program stopped before the caller has replaced the record's
// keys must leave a fileblock that the next open refuses.
TEST_F(DataFileTest, EveryChangeSetsTheUpdateFlagUntilFlushOrClose) {
  Insert(1);
  Insert(2);
  Reopen();
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"insert", [&] { Insert(3); }},
      {"rewrite", [&] { RecordRewrite(fb_, 1, Record(7)); }},
      {"remove", [&] { RecordRemove(fb_, 2); }},
  };
  for (const Case& c : cases) {
    // Holds on each pass because the reopen, and later the flush in the pass before, left the flag
    // at 0.
    ASSERT_EQ(UpdateFlagOnDisk(), 0) << c.what;
    c.change();
    ASSERT_TRUE(IsamSuccess) << c.what << ": " << IsamError;
    EXPECT_EQ(UpdateFlagOnDisk(), 1) << c.what;
    // What the next program would find if this one stopped now:
    const std::vector<uint8_t> crashed = FileBytes(dir_.File("Arch.DAT"));
    FileblockFlush(fb_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(UpdateFlagOnDisk(), 0) << c.what;
    const std::vector<uint8_t> flushed = FileBytes(dir_.File("Arch.DAT"));
    // Puts the unflushed image in place of the flushed one, with byte 20 at 1, for a second open
    // to meet.
    testing_support::WriteFileBytes(dir_.File("Arch.DAT"), crashed);
    Fileblock* other = nullptr;
    FileblockOpen(other, name_, true, true, false, false);
    EXPECT_EQ(IsamError, kErrNotClosed) << c.what;
    EXPECT_EQ(other, nullptr);
    // The flushed image goes back so that the file again matches the counters fb_ keeps in memory
    // for the next case.
    testing_support::WriteFileBytes(dir_.File("Arch.DAT"), flushed);
  }
}

TEST_F(DataFileTest, SaveModeWritesHeadersThroughAndNeverTheUpdateFlag) {
  Reopen(true);
  EXPECT_EQ(Insert(1), 1);
  EXPECT_EQ(Insert(2), 2);
  RecordRemove(fb_, 1);
  RecordRewrite(fb_, 2, Record(5));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  // Read with no flush or close before it: in Save mode each insert and removal writes the header
  // before it returns. Removing 1 of two records leaves FirstFree 1, FreeCount 1 and SlotsUsed 2.
  const std::vector<uint8_t> data = FileBytes(dir_.File("Arch.DAT"));
  EXPECT_EQ(data[20], 0);
  EXPECT_EQ(GetI32(&data[0]), 1);   // FirstFree
  EXPECT_EQ(GetU32(&data[4]), 1u);  // FreeCount
  EXPECT_EQ(GetU32(&data[8]), 2u);  // SlotsUsed
  // The journal is back to a single byte once the operations have finished.
  EXPECT_EQ(FileBytes(dir_.File("Arch.DIA")).size(), 1u);
}

// Builds the damage through the public calls: RewriteRecord accepts any ref in 1..SlotsUsed, a
// freed one too, so it can overwrite the link of slot 2.
TEST_F(DataFileTest, ADamagedDeletedChainIsRefusedWithoutHandingOutALiveSlot) {
  for (int i = 1; i <= 3; ++i) Insert(static_cast<uint8_t>(i));
  RecordRemove(fb_, 2);
  // The freed slot links to slot 3, which is live: following it would give slot 3 twice.
  RecordRewrite(fb_, 2, [] {
    std::vector<uint8_t> r = Record(0);
    PutI32(r.data(), 3);
    return r;
  }());
  // Slot 2 itself is free, so this insert succeeds and moves its false link, 3, into FirstFree.
  EXPECT_EQ(Insert(4), 2);
  RecordRef ref = 0;
  RecordInsert(fb_, ref, Record(5));  // the chain's head is now slot 3, a live record
  EXPECT_EQ(IsamError, kErrNotClosed);
  // InsertRecord sets ref only on success, so the refused call leaves the 0.
  EXPECT_EQ(ref, 0);
  std::vector<uint8_t> got(kLength);
  RecordRead(fb_, 3, got);
  EXPECT_EQ(got, Record(3));
  // Records 1 and 3 and the one put in slot 2; the refused insert adds nothing.
  EXPECT_EQ(RecordCount(fb_), 3);
}

}  // namespace
}  // namespace store
