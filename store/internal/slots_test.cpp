#include "store/internal/slots.h"

#include <gtest/gtest.h>

#include "store/byte_order.h"
#include "testing/fault_files.h"
#include "store/isam.h"
#include "testing/store_session.h"

namespace store {
namespace {

const std::vector<KeyDefinition> kFiveKeys = {{30, false}, {5, true}, {15, true}, {10, true}, {26, true}};

class SlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileblockCreate("Arch", 180, 5, kFiveKeys);
    FileblockOpen(fb_, "Arch", false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  void TearDown() override { FileblockClose(fb_); }
  size_t IndexFileSize() { return files_->Contents("Arch.IX").size(); }

  testing_support::StoreSession session_;
  ScopedFaultFiles files_;
  Fileblock* fb_ = nullptr;
};

TEST_F(SlotsTest, IndexPagesShareTheSlotGridThatGrowsOneSlotAtATime) {
  ASSERT_EQ(fb_->slot_size, 8152u);
  ASSERT_EQ(IndexFileSize(), 8152u);
  int32_t page = 0;
  ASSERT_TRUE(AllocateSlot(*fb_, 1, page).ok());
  EXPECT_EQ(page, 1);
  EXPECT_EQ(IndexFileSize(), 16304u);
  ASSERT_TRUE(AllocateSlot(*fb_, 2, page).ok());
  EXPECT_EQ(page, 1);
  EXPECT_EQ(IndexFileSize(), 16304u);  // index 2's page 1 lies in the same slot
  EXPECT_EQ(SlotPosition(*fb_, 2, 1), 8152u + 2424u);
  EXPECT_EQ(SlotPosition(*fb_, 0, 3), 3u * 180);

  // A failed extension takes nothing: no page and no slot (the part a full disk stored is
  // written over by the next extension).
  files_->FailWrite(1, Fault::kDiskFull);
  EXPECT_EQ(AllocateSlot(*fb_, 2, page).code(), kErrShortWrite);
  EXPECT_EQ(fb_->index_descriptor(2).slots_used, 1u);
  EXPECT_EQ(fb_->slot_count, 1u);
  files_->ClearFaults();
  ASSERT_TRUE(AllocateSlot(*fb_, 2, page).ok());
  EXPECT_EQ(page, 2);
  EXPECT_EQ(fb_->slot_count, 2u);
  EXPECT_EQ(IndexFileSize(), 3u * 8152);
}

// A new slot reads as zeros in every region, whether the file ended at it (lengthened)
// or a failed operation had left bytes there (written over with zeros).
TEST_F(SlotsTest, ANewSlotIsZeroWhereverTheFileEnded) {
  int32_t page = 0;
  ASSERT_TRUE(AllocateSlot(*fb_, 1, page).ok());
  std::vector<uint8_t> stale = files_->Contents("Arch.IX");
  ASSERT_EQ(stale.size(), 2u * 8152);
  EXPECT_EQ(std::vector<uint8_t>(stale.begin() + 8152, stale.end()), std::vector<uint8_t>(8152, 0));
  stale = files_->Contents("Arch.IX");
  stale.resize(4 * 8152 + 100, 0xAB);  // slots 2 and 3 and a piece beyond: left-over bytes
  files_->SetContents("Arch.IX", stale);
  ASSERT_TRUE(AllocateSlot(*fb_, 1, page).ok());
  ASSERT_EQ(page, 2);
  const std::vector<uint8_t> after = files_->Contents("Arch.IX");
  ASSERT_EQ(after.size(), stale.size());
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 2 * 8152, after.begin() + 3 * 8152),
            std::vector<uint8_t>(8152, 0));
  EXPECT_EQ(after[3 * 8152], 0xAB);  // beyond the slot nothing is touched
}

TEST_F(SlotsTest, AFreedPageIsTheNextOneHandedOutToItsIndexOnly) {
  int32_t page = 0;
  for (int k : {1, 1, 1, 2}) ASSERT_TRUE(AllocateSlot(*fb_, k, page).ok());
  ASSERT_TRUE(ReleaseSlot(*fb_, 1, 2).ok());
  EXPECT_EQ(GetI32(&files_->Contents("Arch.IX")[2 * 8152]), -1);  // its DeletedLink
  EXPECT_EQ(fb_->index_descriptor(1).first_free, 2);
  EXPECT_EQ(fb_->index_descriptor(1).free_count, 1u);
  ASSERT_TRUE(AllocateSlot(*fb_, 2, page).ok());
  EXPECT_EQ(page, 2);
  EXPECT_FALSE(fb_->index_descriptor(2).last_allocation_reused);
  ASSERT_TRUE(AllocateSlot(*fb_, 1, page).ok());
  EXPECT_EQ(page, 2);
  EXPECT_TRUE(fb_->index_descriptor(1).last_allocation_reused);
  EXPECT_EQ(fb_->index_descriptor(1).first_free, -1);
}

TEST_F(SlotsTest, ReleasesOutsideTheUsedSlotsOrThatFailLeaveTheChainAlone) {
  int32_t ref = 0;
  ASSERT_TRUE(AllocateSlot(*fb_, 0, ref).ok());
  const StoreDescriptor before = fb_->data_descriptor();
  const auto data = files_->Contents("Arch.DAT");
  EXPECT_EQ(ReleaseSlot(*fb_, 0, 0).code(), kErrNotClosed);   // slot 0 holds the header
  EXPECT_EQ(ReleaseSlot(*fb_, 0, 2).code(), kErrNotClosed);
  EXPECT_EQ(ReleaseSlot(*fb_, 3, 1).code(), kErrNotClosed);   // index 3 has no pages
  files_->FailWrite(1, Fault::kIoError);
  EXPECT_EQ(ReleaseSlot(*fb_, 0, 1).code(), kErrOs);
  EXPECT_EQ(fb_->data_descriptor().first_free, before.first_free);
  EXPECT_EQ(fb_->data_descriptor().free_count, before.free_count);
  EXPECT_EQ(files_->Contents("Arch.DAT"), data);
  // A chain head that points at the header is refused before anything is read.
  fb_->data_descriptor().first_free = 0;
  fb_->data_descriptor().free_count = 1;
  EXPECT_EQ(AllocateSlot(*fb_, 0, ref).code(), kErrNotClosed);
  fb_->data_descriptor().first_free = -1;
  fb_->data_descriptor().free_count = 0;
}

}  // namespace
}  // namespace store
