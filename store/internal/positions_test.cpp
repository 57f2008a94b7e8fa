/*
 * Tests the estimates between index entries and places on a scale, through the public calls and
 * against indexes in simulated files. MakeIndex fills an index with numbered keys, writes it out
 * and empties the pool; ReadsOf then empties the pool again and counts the file reads one call
 * makes. Expected places follow from the integer arithmetic of a small root leaf, while the deep
 * index is held to bounds and its two ends. Error cases check the code reported, and some also
 * that the outputs stay untouched.
 */
#include "store/internal/positions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "store/isam.h"
#include "testing/fault_files.h"
#include "store/internal/fileblock.h"
#include "store/internal/index_file.h"
#include "store/internal/page_pool.h"
#include "testing/store_session.h"

namespace {

constexpr std::array<KeyDefinition, 1> kFiveCharacterKeys = {{{5, false}}};

// Zero padding to the key length of 5 makes the text order of keys equal their numeric order, so
// entry n is also the n-th in the index.
std::string NumberKey(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%05d", n);
  return text;
}

class PositionsTest : public testing_support::FileblockTest {
 protected:
  // An index of keys 00001..count with RecordRefs 1..count, written out and dropped
  // from the pool, so that every page a call needs is read from the file.
  void MakeIndex(int count) {
    Create("P", 21, kFiveCharacterKeys);
    Open();
    for (int n = 1; n <= count; ++n) {
      IndexInsert(fb_, 1, n, NumberKey(n));
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
    // The flush must come before DiscardPages, which frees buffers without writing; in the other
    // order the inserted entries would be lost.
    FileblockFlush(fb_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    store::DiscardPages(*fb_);
  }

  // Page reads of the index file made by call, with nothing cached beforehand.
  template <typename Call>
  uint64_t ReadsOf(Call call) {
    // Dropping pages loses nothing only while no page is changed, so call this after MakeIndex or
    // another flush.
    store::DiscardPages(*fb_);
    const uint64_t before = files_->reads();
    call();
    return files_->reads() - before;
  }
};

TEST_F(PositionsTest, RootLeafOfTenEntriesOnAScaleOf100) {
  MakeIndex(10);
  // g = pos × 11 div 101 names the entry: 0 the very start, else the g-th entry.
  const std::array<std::pair<uint16_t, std::string>, 6> cases = {
      {{0, ""}, {9, ""}, {10, "00001"}, {50, "00005"}, {91, "00009"}, {100, "00010"}}};
  for (const auto& [pos, key] : cases) {
    // Place 0 yields an empty key and ref 0, so both start at other values to show that the call
    // wrote them.
    std::string found = "unchanged";
    RecordRef ref = -5;
    KeyAtPosition(fb_, 1, pos, 100, found, ref);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(found, key) << "pos " << pos;
    EXPECT_EQ(ref, key.empty() ? 0 : std::stoi(key)) << "pos " << pos;
  }
  uint16_t pos = 999;
  EstimateKeyPosition(fb_, 1, pos, 100, "00005", 5);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(pos, 45);  // (240 × 101) div 528
  EstimateKeyPosition(fb_, 1, pos, 100, "00010", 10);
  EXPECT_EQ(pos, 91);
  // The search ends after entry 10 and a leaf has no child to refine it, so the place is that of
  // entry 10: 480 × 101 / 528 = 91.
  EstimateKeyPosition(fb_, 1, pos, 100, "99999", 0);  // after every entry
  EXPECT_EQ(pos, 91);
}

TEST_F(PositionsTest, BadPlaceOrScaleIsRefusedBeforeAnyPageIsRead) {
  MakeIndex(10);
  std::string key = "unchanged";
  RecordRef ref = 77;
  uint16_t pos = 77;
  struct Case {
    const char* what;
    std::function<void()> call;
    int16_t error;
  };
  const Case cases[] = {
      {"pos above scale", [&] { KeyAtPosition(fb_, 1, 101, 100, key, ref); }, 10420},
      {"scale 0", [&] { KeyAtPosition(fb_, 1, 0, 0, key, ref); }, 10420},
      {"estimate on scale 0", [&] { EstimateKeyPosition(fb_, 1, pos, 0, "00001", 1); }, 10425},
      {"key number 0", [&] { KeyAtPosition(fb_, 0, 1, 10, key, ref); }, 10164},
      {"key number 2", [&] { EstimateKeyPosition(fb_, 2, pos, 10, "00001", 1); }, 10164},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadsOf(c.call), 0u) << c.what;
    EXPECT_EQ(IsamError, c.error) << c.what;
  }
  EXPECT_EQ(key, "unchanged");
  EXPECT_EQ(ref, 77);
  EXPECT_EQ(pos, 77);
}

TEST_F(PositionsTest, EmptyIndexHasNoPlaces) {
  MakeIndex(0);
  std::string key = "unchanged";
  RecordRef ref = 3;
  KeyAtPosition(fb_, 1, 5, 10, key, ref);
  EXPECT_EQ(IsamError, 10280);
  EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kExpected);
  uint16_t pos = 3;
  EstimateKeyPosition(fb_, 1, pos, 10, "00001", 1);
  EXPECT_EQ(IsamError, 10285);
  EXPECT_EQ(key, "unchanged");
  EXPECT_EQ(pos, 3);
}

// Three levels: whatever the place, at most the root and one page below it are read,
// and the position of the index stays where the caller left it.
TEST_F(PositionsTest, DeepIndexCostsAtMostTwoPageReadsAndKeepsThePosition) {
  constexpr int kEntries = 6000;  // more than two full levels hold (62 + 63 × 62)
  MakeIndex(kEntries);
  RecordRef ref = 0;
  std::string key;
  IndexFind(fb_, 1, ref, "01234");
  ASSERT_TRUE(IsamSuccess) << IsamError;

  constexpr uint16_t kScale = 300;
  for (uint16_t pos = 0; pos <= kScale; ++pos) {
    std::string found;
    RecordRef found_ref = 0;
    EXPECT_LE(ReadsOf([&] { KeyAtPosition(fb_, 1, pos, kScale, found, found_ref); }), 2u);
    ASSERT_TRUE(IsamSuccess) << "pos " << pos << ": " << IsamError;
    if (found_ref == 0) {  // the very start, before the first entry
      EXPECT_EQ(found, "") << "pos " << pos;
      // Even a root of one item spans 96 sub-places: place 3 gives 3 × 96 / 301 = 0, the very
      // start, but place 4 gives 1. A larger root leaves the start sooner.
      EXPECT_LT(pos, kScale / 100 + 1);
      continue;
    }
    ASSERT_TRUE(IndexHasEntry(fb_, 1, found_ref, found)) << "pos " << pos;
    uint16_t estimate = 0;
    EXPECT_LE(ReadsOf([&] { EstimateKeyPosition(fb_, 1, estimate, kScale, found, found_ref); }), 2u);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_LE(estimate, kScale);
  }
  uint16_t first = 99;
  uint16_t last = 0;
  EstimateKeyPosition(fb_, 1, first, kScale, NumberKey(1), 1);
  EstimateKeyPosition(fb_, 1, last, kScale, NumberKey(kEntries), kEntries);
  EXPECT_EQ(first, 0);
  // The last key lies past the last item of both root and child, so its sub-place equals the
  // total; the quotient is then 301, cut to the scale of 300.
  EXPECT_EQ(last, kScale);
  KeyAtPosition(fb_, 1, kScale, kScale, key, ref);
  EXPECT_GT(ref, kEntries * 9 / 10);

  // Continues from the IndexFind of 01234, although the estimates ran and the pool was emptied
  // many times in between.
  IndexNext(fb_, 1, ref, key);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(key, "01235");
}

TEST_F(PositionsTest, DamagedPageBelowTheRootIsAnErrorNotACrash) {
  MakeIndex(200);
  const uint32_t page_size = 62 * 5 + 564;
  store::PageRef root;
  ASSERT_TRUE(store::GetPage(*fb_, 1, fb_->index_descriptor(1).root_page, root).ok());
  const int32_t first_child = root->left_child;
  ASSERT_NE(first_child, 0);
  std::vector<uint8_t> bytes = files_->Contents("P.IX");
  // Page n starts at byte n × 874 of the file, and its item count is in the first two bytes.
  bytes[static_cast<size_t>(first_child) * page_size] = 0;  // an item count of 0
  bytes[static_cast<size_t>(first_child) * page_size + 1] = 0;
  files_->SetContents("P.IX", bytes);
  // Without this the pool would go on serving the intact page, and the changed bytes would not be
  // read.
  store::DiscardPages(*fb_);

  std::string key;
  RecordRef ref = 0;
  // Place 1 falls in the first root subtree. The entry number chosen there is at least 1, which
  // exceeds a count of 0.
  KeyAtPosition(fb_, 1, 1, 100, key, ref);
  EXPECT_EQ(IsamError, 10010);
  uint16_t pos = 0;
  // Here the count would be a divisor, so it has to be checked for 0 before the place is computed.
  EstimateKeyPosition(fb_, 1, pos, 100, NumberKey(1), 1);
  EXPECT_EQ(IsamError, 10010);
}

}  // namespace
