/*
 * Builds one real fileblock on disk through the store, closes it and keeps the bytes of both its
 * files. Each test of damage changes copies of those bytes, writes them back over the files and
 * looks for the expected words among the verifier's findings. The undamaged bytes must give no
 * finding at all, also with filler after their ends. The offsets used in the tests are those of
 * the file formats, so a change of layout or of the fixture's key lengths must be followed here.
 */
#include "store/verifier.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/byte_order.h"
#include "store/isam.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

using Bytes = std::vector<uint8_t>;

// The pages with the same number in both indexes lie side by side, 3298 bytes together, with index
// 1 first. Page p of index 1 therefore starts at p * 3298.
constexpr uint32_t kSlotSize = 2424 + 874;  // key lengths 30 and 5

class VerifierTest : public ::testing::Test {
 protected:
  // The fixture relies on a new fileblock numbering its records from 1: the removals below pass i
  // as the record number. Index 2 gets only 13 different keys for 300 records, so it is full of
  // duplicates.
  void SetUp() override {
    const std::vector<KeyDefinition> keys = {{30, false}, {5, true}};
    FileblockCreate(Name(), 40, 2, keys);
    Fileblock* fb = nullptr;
    FileblockOpen(fb, Name(), false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    std::vector<uint8_t> record(40, 0);
    for (int i = 1; i <= 300; ++i) {
      RecordRef ref = 0;
      RecordInsert(fb, ref, record);
      IndexInsert(fb, 1, ref, "NAME" + std::to_string(1000 + i));
      IndexInsert(fb, 2, ref, std::to_string(i % 13));
    }
    // Enough removals to merge leaves, so the index has a free chain.
    for (int i = 1; i <= 150; ++i) IndexRemove(fb, 1, i, "NAME" + std::to_string(1000 + i));
    // The last record removed heads the deleted chain, which runs 2, 9, 4. The deleted chain cycle
    // case depends on this order: it links record 4, the end, back to 2.
    for (RecordRef ref : {4, 9, 2}) RecordRemove(fb, ref);
    // The close must come before the bytes are read, or they could lack pages still in the pool
    // and carry a set UpdateFlag.
    FileblockClose(fb);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    data_ = testing_support::FileBytes(dir_.File("Arch.DAT"));
    index_ = testing_support::FileBytes(dir_.File("Arch.IX"));
  }
  std::string Name() const { return dir_.File("Arch"); }
  VerifyReport Verify(const Bytes& data, const Bytes& index) {
    testing_support::WriteFileBytes(dir_.File("Arch.DAT"), data);
    testing_support::WriteFileBytes(dir_.File("Arch.IX"), index);
    return VerifyFileblock(Name());
  }
  int32_t Root() const { return GetI32(&index_[16]); }
  size_t PageAt(int32_t p) const { return static_cast<size_t>(p) * kSlotSize; }

  testing_support::StoreSession session_;
  testing_support::TempDir dir_;
  Bytes data_;
  Bytes index_;
};

std::string Joined(const VerifyReport& r) {
  std::string all;
  for (const std::string& f : r.findings) all += f + "\n";
  return all;
}

TEST_F(VerifierTest, CleanFileblockHasNoFindingsEvenWhenItsFilesAreLonger) {
  // -1 is an empty free chain; with one, the clean run would prove nothing about free pages.
  ASSERT_NE(GetI32(&index_[0]), -1) << "the fixture should have freed index pages";
  EXPECT_EQ(Joined(Verify(data_, index_)), "");
  Bytes longer_data = data_;
  Bytes longer_index = index_;
  // 100 bytes are two whole 40-byte slots and a half. If the verifier went by the file's length
  // instead of SlotsUsed, it would read 0xAAAAAAAA there as the DeletedLink of a live record.
  longer_data.resize(data_.size() + 100, 0xAA);
  longer_index.resize(index_.size() + kSlotSize + 7, 0xAA);
  VerifyReport report = Verify(longer_data, longer_index);
  EXPECT_TRUE(report.clean()) << Joined(report);
}

TEST_F(VerifierTest, EachKindOfDamageIsFound) {
  struct Case {
    const char* what;
    std::function<void(Bytes& data, Bytes& index)> damage;
    const char* finding;
  };
  // In a page of index 1 the item count is at 0, the first child at 2, the first key's length byte
  // at 14 and its characters from 15. A length of 31 is one more than the key's 30.
  const Case cases[] = {
      {"item count 63", [&](Bytes&, Bytes& ix) { ix[PageAt(Root())] = 63; }, "damaged"},
      {"key length byte 31",
       [&](Bytes&, Bytes& ix) { ix[PageAt(Root()) + 14] = 31; }, "damaged"},
      {"child out of range",
       [&](Bytes&, Bytes& ix) { PutI32(&ix[PageAt(Root()) + 2], 9999); }, "outside the pages"},
      {"keys out of order",
       [&](Bytes&, Bytes& ix) { ix[PageAt(Root()) + 15] = 0xFF; }, "out of order"},
      {"EntryCount", [&](Bytes&, Bytes& ix) { PutU32(&ix[22], GetU32(&ix[22]) + 1); },
       "EntryCount says"},
      {"free chain into the tree",
       [&](Bytes&, Bytes& ix) { PutI32(&ix[0], Root()); }, "in the tree and on the free chain"},
      {"free chain cycle",
       [&](Bytes&, Bytes& ix) {
         // A free page keeps the number of the next one in its first four bytes, so this page now
         // follows itself.
         int32_t first = GetI32(&ix[0]);
         PutI32(&ix[PageAt(first)], first);
       },
       "cycle"},
      {"index file cut short", [&](Bytes&, Bytes& ix) { ix.resize(ix.size() - 1); },
       "the headers need"},
      {"lost page",
       [&](Bytes&, Bytes& ix) { PutU32(&ix[4], GetU32(&ix[4]) - 1); PutI32(&ix[0], -1); },
       "neither in the tree nor on the free chain"},
      {"UpdateFlag", [&](Bytes& d, Bytes&) { d[20] = 1; }, "UpdateFlag"},
      {"live record with a link", [&](Bytes& d, Bytes&) { PutI32(&d[40 * 5], 3); },
       "DeletedLink other than 0"},
      {"deleted chain cycle", [&](Bytes& d, Bytes&) { PutI32(&d[40 * 4], 2); }, "cycle"},
      {"data file cut short", [&](Bytes& d, Bytes&) { d.resize(d.size() - 1); }, "needs"},
      {"page size", [&](Bytes&, Bytes& ix) { PutU32(&ix[12], 2425); }, "PageSize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data = data_;
    Bytes index = index_;
    c.damage(data, index);
    VerifyReport report = Verify(data, index);
    EXPECT_TRUE(report.opened);
    // One damage may cause several findings, so the expected words may stand in any of them.
    EXPECT_NE(Joined(report).find(c.finding), std::string::npos) << Joined(report);
  }
}

TEST_F(VerifierTest, MissingDataFileIsReportedAsNotOpened) {
  VerifyReport report = VerifyFileblock(dir_.File("Nothing"));
  EXPECT_FALSE(report.opened);
  EXPECT_FALSE(report.clean());
}

}  // namespace
}  // namespace store
