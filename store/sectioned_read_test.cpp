// Reading a record stored in a chain of sections.
#include "store/sectioned_read.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/errors.h"
#include "store/isam.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

constexpr int32_t kLength = 32;  // data area 26 bytes, count at 26, link at 28

// Each test gets a new fileblock without indexes in its own directory. The tests rely on records
// being numbered 1, 2, 3 in the order they are added, which lets a section link to one that is
// inserted after it.
class SectionedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileblockCreate(dir_.File("Sect"), kLength, 0, {});
    FileblockOpen(fb_, dir_.File("Sect"), false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  void TearDown() override { FileblockClose(fb_); }

  // A section whose byte i is `tag` + i (bytes 0-3 stay 0: the DeletedLink).
  RecordRef AddSection(std::uint8_t tag, std::uint16_t count, RecordRef next) {
    std::vector<std::uint8_t> s(kLength, 0);
    for (int i = 4; i < 26; ++i)
      s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(tag + i);
    // The count is stored low byte first: 20 gives 20, 0 and 0xFFFF fills both bytes.
    s[26] = static_cast<std::uint8_t>(count & 0xFF);
    s[27] = static_cast<std::uint8_t>(count >> 8);
    // The link follows in bytes 28 to 31, low byte first as well; 0 ends the chain.
    for (int b = 0; b < 4; ++b)
      s[static_cast<std::size_t>(28 + b)] = static_cast<std::uint8_t>(next >> (8 * b));
    RecordRef ref = 0;
    RecordInsert(fb_, ref, s);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    return ref;
  }
  // Builds the expected data by the same rule as AddSection, for the bytes from `from` on, with
  // the first four positions again 0.
  static std::vector<std::uint8_t> Bytes(std::uint8_t tag, int from, int count) {
    std::vector<std::uint8_t> out;
    for (int i = from; i < from + count; ++i)
      out.push_back(i < 4 ? 0 : static_cast<std::uint8_t>(tag + i));
    return out;
  }

  testing_support::StoreSession session_;
  testing_support::TempDir dir_;
  Fileblock* fb_ = nullptr;
};

// The first section gives data from its byte 0, later ones from byte 1. So the 35 bytes are bytes
// 0-9 of section 1, 1-20 of section 2 and 1-5 of section 3.
TEST_F(SectionedReadTest, TheSectionsDataIsJoinedInChainOrder) {
  AddSection(0x10, 10, 2);  // 1
  AddSection(0x40, 20, 3);  // 2
  AddSection(0x70, 5, 0);   // 3
  // The 0xEE filling makes a write past the reported length visible: buffer[35], the first byte
  // after the data, must still hold it.
  std::vector<std::uint8_t> buffer(100, 0xEE);
  std::uint16_t length = 0;
  SectionedRead(fb_, 1, buffer, length);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ASSERT_EQ(length, 35);
  std::vector<std::uint8_t> expected = Bytes(0x10, 0, 10);
  for (const auto& part : {Bytes(0x40, 1, 20), Bytes(0x70, 1, 5)}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 35), expected);
  EXPECT_EQ(buffer[35], 0xEE);
}

TEST_F(SectionedReadTest, CountsAndBuffersThatDoNotFitAreCut) {
  AddSection(0x10, 0xFFFF, 2);  // 1: a count beyond the section: its whole data area
  AddSection(0x40, 0xFFFF, 0);  // 2
  struct Case {
    std::size_t buffer;
    std::uint16_t length;
  };
  // Whole areas give 26 bytes from the first section and 25 from the second, 51 in all. A buffer
  // of 30 takes 26 + 4, and one of 10 ends inside the first section; both cuts count as success.
  for (const Case c : {Case{100, 26 + 25}, Case{30, 30}, Case{10, 10}}) {
    std::vector<std::uint8_t> buffer(c.buffer);
    std::uint16_t length = 0;
    SectionedRead(fb_, 1, buffer, length);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(length, c.length) << c.buffer;
  }
}

TEST_F(SectionedReadTest, ABrokenChainFailsWithLengthZero) {
  AddSection(0x10, 4, 2);   // 1 -> 2 -> 1: a loop
  AddSection(0x40, 4, 1);   // 2
  AddSection(0x70, 4, 99);  // 3 -> a section beyond the file
  struct Case {
    Fileblock* fb;
    RecordRef ref;
    std::int16_t error;
  };
  // The four cases are a chain that returns to its start, a link to slot 99 when only three exist,
  // a start at reference 0, and a null handle.
  for (const Case c :
       {Case{fb_, 1, kErrShortRead}, Case{fb_, 3, kErrShortRead},
        Case{fb_, 0, kErrShortRead}, Case{nullptr, 1, kErrBadHandle}}) {
    std::vector<std::uint8_t> buffer(100);
    // Starts at 77 so that the final 0 can only have been written by the call. In the case
    // starting at 3, the first section is sound and only its link is bad, yet the length must
    // still be 0.
    std::uint16_t length = 77;
    SectionedRead(c.fb, c.ref, buffer, length);
    EXPECT_FALSE(IsamSuccess) << c.ref;
    EXPECT_EQ(IsamError, c.error) << c.ref;
    EXPECT_EQ(length, 0) << c.ref;
  }
}

}  // namespace
}  // namespace store
