// IndexMeasure: header counts, depth and levels of known trees, and a damaged tree.
#include "store/index_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/errors.h"
#include "testing/fault_files.h"
#include "testing/store_session.h"

namespace store {
namespace {

const std::vector<KeyDefinition> kFiveCharacterKey = {{5, false}};
constexpr uint64_t kSlotSize = 62 * 5 + 564;  // one page of key length 5, the only index

std::string Key(int n) { return std::to_string(10000 + n); }

class IndexShapeTest : public testing_support::FileblockTest {
 protected:
  void SetUp() override {
    FileblockTest::SetUp();
    Create("S", 21, kFiveCharacterKey);
    Open();
  }
  void Insert(int from, int to) {
    for (int n = from; n <= to; ++n) {
      IndexInsert(fb_, 1, n, Key(n));
      ASSERT_TRUE(IsamSuccess) << n << ": " << IsamError;
    }
  }
  IndexShape Measure(bool with_levels) {
    IndexShape shape;
    IndexMeasure(fb_, 1, shape, with_levels);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    return shape;
  }
};

TEST_F(IndexShapeTest, KnownTreesHaveTheirDepthPagesAndItemsPerLevel) {
  struct Case {
    int entries;
    int depth;
    std::vector<std::pair<uint32_t, uint64_t>> levels;  // pages, items from the root
  };
  // 62 fill the root leaf; the 63rd splits it 31 / 1 / 31; in-order keys then fill the
  // right leaf, which shares with its left sibling before it splits.
  const Case cases[] = {
      {0, 0, {}},
      {1, 1, {{1, 1}}},
      {62, 1, {{1, 62}}},
      {63, 2, {{1, 1}, {2, 62}}},
      {200, 2, {{1, 3}, {4, 197}}},
  };
  int inserted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    Insert(inserted + 1, c.entries);
    inserted = c.entries;
    const IndexShape deep = Measure(true);
    EXPECT_EQ(deep.entries, c.entries);
    EXPECT_EQ(deep.depth, c.depth);
    ASSERT_EQ(deep.levels.size(), c.levels.size());
    uint32_t pages = 0;
    for (size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ(deep.levels[i].pages, c.levels[i].first) << "level " << i;
      EXPECT_EQ(deep.levels[i].items, c.levels[i].second) << "level " << i;
      pages += c.levels[i].first;
    }
    EXPECT_EQ(deep.pages_in_use, pages);
    EXPECT_EQ(deep.pages_free, 0u);
    const IndexShape quick = Measure(false);
    EXPECT_EQ(quick.depth, c.depth);
    EXPECT_TRUE(quick.levels.empty());
    EXPECT_EQ(quick.pages_in_use, pages);
  }
}

TEST_F(IndexShapeTest, PagesFreedByRemovalsAreCountedFree) {
  Insert(1, 63);
  for (int n = 1; n <= 63; ++n) IndexRemove(fb_, 1, n, Key(n));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  const IndexShape shape = Measure(true);
  EXPECT_EQ(shape.entries, 0);
  EXPECT_EQ(shape.depth, 0);
  EXPECT_EQ(shape.pages_in_use, 0u);
  EXPECT_EQ(shape.pages_free, 3u);
}

// Damage right of the leftmost path: the walk of every page fails with 10010 and still
// gives the header's counts; following the left children never meets the damage.
TEST_F(IndexShapeTest, DamagedTreeFailsTheFullWalkButNotTheLeftDescent) {
  Insert(1, 63);  // page 1 the left leaf, 2 the right leaf, 3 the root
  Close();
  const FileImages intact = Snapshot();
  struct Case {
    const char* what;
    size_t offset;  // in the index file
    uint8_t byte;
  };
  const Case cases[] = {
      {"an item count far above 62", 2 * kSlotSize, 0xFF},
      {"a leaf linked twice", 3 * kSlotSize + 10, 1},  // the root's item 1 leads to page 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore(intact);
    std::vector<uint8_t> index = files_->Contents("S.IX");
    index[c.offset] = c.byte;
    files_->SetContents("S.IX", index);
    Open();
    IndexShape shape;
    IndexMeasure(fb_, 1, shape, true);
    EXPECT_EQ(IsamError, kErrNotClosed);
    EXPECT_EQ(shape.entries, 63);
    EXPECT_EQ(shape.pages_in_use, 3u);
    EXPECT_EQ(shape.depth, 0);
    EXPECT_TRUE(shape.levels.empty());
    EXPECT_EQ(Measure(false).depth, 2);
    Close();
  }
}

TEST_F(IndexShapeTest, BadHandleAndKeyNumberAreRefused) {
  IndexShape shape;
  shape.entries = 7;
  IndexMeasure(fb_, 2, shape);
  EXPECT_EQ(IsamError, kErrBadKeyNumber);
  IndexMeasure(nullptr, 1, shape);
  EXPECT_EQ(IsamError, kErrBadHandle);
  EXPECT_EQ(shape.entries, 7);  // left alone
}

}  // namespace
}  // namespace store
