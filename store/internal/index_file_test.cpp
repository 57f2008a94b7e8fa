/*
 * Pins the on-disk form of index files from two sides. The first tests call the entry comparison
 * and the page and header codecs directly on values in memory, with no file involved. The later
 * ones create a real fileblock in a temporary directory, insert through the public calls and then
 * check the file's size and raw bytes. Those calls report through IsamSuccess and IsamError, so
 * each result must be checked before the next call.
 */
#include "store/internal/index_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/byte_order.h"
#include "store/isam.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

TEST(IndexFileTest, EntriesCompareByUnsignedBytesThenLengthThenRef) {
  struct Case {
    std::string a;
    RecordRef ra;
    std::string b;
    RecordRef rb;
    bool duplicates;
    int want;
  };
  const Case cases[] = {
      {"SMITH", 1, "SMITHSON", 1, false, -1},   // a prefix sorts first
      {"SMITH", 7, "SMITH", 3, true, 1},        // duplicates: by ref
      {"SMITH", 7, "SMITH", 3, false, 0},       // no duplicates: equal
      {"SMITH", -5, "SMITH", 2, true, -1},      // refs compare signed
      {"\x80", 1, "z", 1, false, 1},            // bytes are unsigned
      {"", 1, "A", 1, false, -1},
      {"\xff", 1, "\xfe\xff\xff", 1, false, 1},  // 0xFF stands above every key
      {"ABC", 1, "ABD", 1, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    int got = CompareEntries(c.a, c.ra, c.b, c.rb, c.duplicates);
    // Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1 before
    // comparing.
    EXPECT_EQ((got > 0) - (got < 0), c.want);
  }
}

TEST(IndexFileTest, PageIsWrittenCompactedAtTheDocumentedOffsets) {
  IndexPage page;
  page.count = 2;
  // Four different bytes expose the byte order: little-endian storage gives 4, 3, 2, 1.
  page.left_child = 0x01020304;
  page.Item(1).ref = 7;
  page.Item(1).child = 9;
  page.Item(1).SetKey("AB");
  page.Item(2).ref = -1;
  page.Item(2).child = 0;
  page.Item(2).SetKey("XYZ");
  std::vector<uint8_t> bytes;
  EncodePage(page, 3, bytes);
  // Each item takes key length + 9 bytes whatever its key: ref 4, child 4, length byte 1, then the
  // key padded with zeros. Here that is 6 + 2 * 12 = 30 bytes, with no room written for unused
  // items.
  const std::vector<uint8_t> want = {2, 0, 4, 3, 2, 1,                                //
                                     7, 0, 0, 0, 9, 0, 0, 0, 2, 'A', 'B', 0,          //
                                     0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 3, 'X', 'Y', 'Z'};
  EXPECT_EQ(bytes, want);
  IndexPage back;
  // Pads to the full page, 6 + 62 * 12 = 750 bytes, so decoding must stop at the item count.
  bytes.resize(PageSizeFor(3));
  ASSERT_EQ(DecodePage(bytes, 3, back), Status::Ok());
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.left_child, 0x01020304);
  EXPECT_EQ(back.Item(2).ref, -1);
  EXPECT_EQ(back.Item(2).Key(), "XYZ");
  EXPECT_EQ(back.Item(1).Key(), "AB");
}

TEST(IndexFileTest, DamagedPageBytesAreAnErrorNotACrash) {
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  // A page holds at most 62 items, so 63 is the first bad count. Offset 14 is item 1's length
  // byte, after the 6-byte page head and the item's ref and child.
  const Case cases[] = {
      {"item count 63", 0, 63},
      {"item count 255", 0, 255},
      {"key length byte above the key length", 14, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndexPage page;
    page.count = 1;
    page.Item(1).SetKey("ABCDE");
    std::vector<uint8_t> bytes;
    EncodePage(page, 5, bytes);
    // At full size, the only thing wrong with the page is the byte changed below.
    bytes.resize(PageSizeFor(5));
    bytes[c.offset] = c.value;
    EXPECT_EQ(DecodePage(bytes, 5, page), Status(kErrNotClosed));
  }
  IndexPage page;
  // Five bytes cannot even hold the 6-byte page head.
  EXPECT_EQ(DecodePage(std::vector<uint8_t>(5, 0), 5, page), Status(kErrNotClosed));
}

TEST(IndexFileTest, HeaderRoundTripsThroughItsTwentySixBytes) {
  StoreDescriptor d;
  d.first_free = -1;
  d.free_count = 3;
  d.slots_used = 0x01020304;
  d.size = PageSizeFor(30);
  d.root_page = 17;
  d.allow_duplicates = true;
  d.entry_count = 100000;
  auto bytes = EncodeIndexHeader(d);
  EXPECT_EQ(GetI32(&bytes[0]), -1);
  // 6 + 62 * (30 + 9) = 2424.
  EXPECT_EQ(GetU32(&bytes[12]), 2424u);
  EXPECT_EQ(bytes[20], 1);
  EXPECT_EQ(bytes[21], 0);
  EXPECT_EQ(GetU32(&bytes[22]), 100000u);
  StoreDescriptor back;
  DecodeIndexHeader(bytes, back);
  // Comparing encoded forms covers every stored field, including those not checked by offset
  // above.
  EXPECT_EQ(EncodeIndexHeader(back), bytes);
}

// The key lengths give page sizes 2424, 874, 1494, 1184 and 2176, which add up to one slot of 8152
// bytes.
const std::vector<KeyDefinition> kFiveKeys = {{30, false}, {5, true}, {15, true}, {10, true}, {26, true}};

TEST(IndexFileTest, FileGrowsOneSlotForTheFirstPageOfAnyIndexAndNotForTheSecond) {
  testing_support::StoreSession session;
  testing_support::TempDir dir;
  const std::string name = dir.File("Arch");
  FileblockCreate(name, 180, 5, kFiveKeys);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(std::filesystem::file_size(dir.File("Arch.IX")), 8152u);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  IndexInsert(fb, 3, 1, "OTTAWA");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(std::filesystem::file_size(dir.File("Arch.IX")), 16304u);
  // Slot 1 already has room for a page of every index, so index 1's first page fits without
  // growing the file.
  IndexInsert(fb, 1, 1, "SMITH");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(std::filesystem::file_size(dir.File("Arch.IX")), 16304u);
  EXPECT_EQ(KeyCount(fb, 3), 1);
  FileblockClose(fb);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  // Page 1 of index 3 sits in slot 1 at KeyOffset 3298, written compacted.
  std::vector<uint8_t> bytes = testing_support::FileBytes(dir.File("Arch.IX"));
  // Index 3's part of a slot starts after those of indexes 1 and 2: 2424 + 874 = 3298. Its header
  // lies at the same offset in slot 0.
  const uint8_t* page = &bytes[8152 + 3298];
  EXPECT_EQ(GetU16(page), 1);
  EXPECT_EQ(GetI32(page + 6), 1);
  EXPECT_EQ(page[14], 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(page + 15), 6), "OTTAWA");
  EXPECT_EQ(GetU32(&bytes[3298 + 8]), 1u);  // its SlotsUsed
}

TEST(IndexFileTest, KeyCountRefusesAKeyNumberOutsideTheIndexes) {
  testing_support::StoreSession session;
  testing_support::TempDir dir;
  FileblockCreate(dir.File("Arch"), 180, 5, kFiveKeys);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, dir.File("Arch"), false, false, false, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  // 0 and 6 lie just outside the valid range 1 to 5.
  for (int k : {0, 6, -1}) {
    EXPECT_EQ(KeyCount(fb, k), 0);
    EXPECT_EQ(IsamError, kErrBadKeyNumber) << k;
  }
  // An empty index also counts 0, so only IsamSuccess tells it from a refused key number.
  EXPECT_EQ(KeyCount(fb, 5), 0);
  EXPECT_TRUE(IsamSuccess);
  FileblockClose(fb);
}

}  // namespace
}  // namespace store
