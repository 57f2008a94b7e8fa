#include "store/internal/bulk_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/internal/btree.h"
#include "store/internal/page_pool.h"
#include "store/internal/tree_test_support.h"
#include "store/internal/verifier_chain.h"

namespace store {
namespace {

// Every plan keeps the tree's invariant: 31..62 items below the root, 1..62 in it, the
// items adding up to the entries, the pages of a level hanging below the level above.
TEST(BulkBuildTest, EveryPlanFitsTheTreeInvariant) {
  // Many sizes sit on either side of a change of shape. 62 entries fill a lone root; 63 make 64
  // parts, hence two leaves of 31 items and one separator in the root. At fill 62, 3968 entries
  // still fit two levels (63 leaves) and 3969 need a third.
  const uint64_t sizes[] = {1,    2,    61,   62,   63,    64,    94,     95,     125,    126,
                            127,  2015, 2016, 2017, 3968,  3969,  3970,   64000,  250047, 250048,
                            1000000, 3000000};
  for (int fill : {31, 40, kBulkFill, 55, 62}) {
    for (uint64_t n : sizes) {
      SCOPED_TRACE(testing::Message() << n << " entries, fill " << fill);
      const std::vector<LevelPlan> plan = PlanTree(n, fill);
      ASSERT_FALSE(plan.empty());
      ASSERT_LE(plan.size(), static_cast<size_t>(kPathDepth));
      EXPECT_EQ(plan.back().pages, 1u);
      uint64_t items = 0;
      for (size_t level = 0; level < plan.size(); ++level) {
        const LevelPlan& l = plan[level];
        const bool root = level + 1 == plan.size();
        if (level > 0) {
          EXPECT_EQ(l.parts, plan[level - 1].pages) << "each page below has one place above";
        }
        // The first and last page are enough: the larger pages of a level come first and differ by
        // one item from the rest.
        for (uint32_t j : {0u, l.pages - 1}) {
          const uint32_t c = l.ItemsOfPage(j);
          EXPECT_GE(c, root ? 1u : 31u) << "level " << level << " page " << j;
          EXPECT_LE(c, 62u) << "level " << level << " page " << j;
        }
        // Separators count as entries too: for 63 entries the leaves give 64 - 2 = 62 and the root
        // 2 - 1 = 1.
        items += l.parts - l.pages;
      }
      EXPECT_EQ(items, n);
      if (fill == kBulkFill && n >= 100000) {
        // Near the fill asked for, not merely within the bounds.
        const double leaf = static_cast<double>(plan[0].parts - plan[0].pages) / plan[0].pages;
        EXPECT_NEAR(leaf, kBulkFill, 1.0);
      }
    }
  }
  EXPECT_TRUE(PlanTree(0).empty());
}

// Zero padding makes text order agree with number order up to the width; a longer number is
// returned whole.
std::string Numbered(uint64_t i, int width) {
  std::string s = std::to_string(i);
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

// A valid position at depth 0 lies before the first entry, so the first step descends from the
// root to the leftmost leaf.
std::vector<Entry> Forward(HandFileblock& h, int k) {
  h.index(k).depth = 0;
  h.index(k).position_valid = true;
  std::vector<Entry> out;
  RecordRef ref = 0;
  std::string key;
  Status s;
  while ((s = StepNext(h.fb(), k, ref, key)).ok()) out.emplace_back(key, ref);
  // Any other status means the walk broke off early, and the list would be incomplete.
  EXPECT_EQ(s, Status(kErrNoNext));
  return out;
}

std::string VerifyHand(HandFileblock& h) {
  h.Flush();
  std::unique_ptr<File> file;
  EXPECT_EQ(Files().Open(kHandIndexName, true, file), Status::Ok());
  std::vector<std::string> findings;
  VerifyIndexFile(*file, h.fb().index_count, findings);
  std::string all;
  for (const std::string& f : findings) all += f + "\n";
  return all;
}

// The index must be empty and the entries already sorted, since the builder does not sort them.
Status Build(HandFileblock& h, int k, const std::vector<Entry>& sorted) {
  TreeBuilder builder(h.fb(), k);
  STORE_RETURN_IF_ERROR(builder.Start(sorted.size()));
  for (const Entry& e : sorted) STORE_RETURN_IF_ERROR(builder.Add(e.first, e.second));
  return builder.Finish();
}

// Entries of every key length 0..10, duplicates among them, in entry order.
std::vector<Entry> SortedEntries(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  EntryModel model(EntryOrder{true});
  while (model.size() < n) {
    // Drawing from about n / 3 numbers makes keys repeat. The resize then cuts or pads: 000123
    // becomes 000 at length 3 and 000123ZZ at length 8.
    std::string key = Numbered(random() % (n / 3 + 1), 6);
    key.resize(random() % 11, 'Z');
    // The ref exceeds all those already in the model, so no pair of key and ref occurs twice.
    model.emplace(key, static_cast<RecordRef>(model.size() + 1));
  }
  return std::vector<Entry>(model.begin(), model.end());
}

// The fill the bulk paths give, against figures worked out by hand rather than from
// kBulkFill: a change of the fill (a measured choice, BENCHMARKS.md) shows here. Pages of
// 55 items take 56 parts each (an item and the child after it, and one more). 100,000
// entries are 100,001 parts at the leaves: 1,786 pages (56 x 1,785 = 99,960 is too few),
// 55 parts each and the first 1,771 of them (100,001 - 55 x 1,786) one more, so 1,771
// leaves of 55 items and 15 of 54; the 1,786 leaves are as many parts one level up: 32
// pages (56 x 31 = 1,736), the first 26 of 55 items and 6 of 54; the root takes the 32
// parts, 31 items. 30,000 entries the same way: 536 leaves (521 of 55 items, 15 of 54),
// 10 pages above them (6 of 53 items, 4 of 52), a root of 9.
TEST(BulkBuildTest, TheDefaultFillGivesTheTreeWorkedOutByHand) {
  struct Level {
    uint32_t pages, first_items, last_items;
  };
  struct Case {
    uint64_t entries;
    std::vector<Level> levels;  // leaves first
  };
  const Case cases[] = {
      {100000, {{1786, 55, 54}, {32, 55, 54}, {1, 31, 31}}},
      {30000, {{536, 55, 54}, {10, 53, 52}, {1, 9, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries");
    const std::vector<LevelPlan> plan = PlanTree(c.entries);
    ASSERT_EQ(plan.size(), c.levels.size());
    uint32_t pages = 0;
    for (size_t level = 0; level < plan.size(); ++level) {
      SCOPED_TRACE(testing::Message() << "level " << level);
      EXPECT_EQ(plan[level].pages, c.levels[level].pages);
      EXPECT_EQ(plan[level].ItemsOfPage(0), c.levels[level].first_items);
      EXPECT_EQ(plan[level].ItemsOfPage(plan[level].pages - 1), c.levels[level].last_items);
      pages += c.levels[level].pages;
    }
    // A builder given no fill builds that tree.
    HandFileblock h({{10, true}}, 8);
    ASSERT_EQ(Build(h, 1, SortedEntries(c.entries, 9)), Status::Ok());
    EXPECT_EQ(h.index(1).slots_used, pages);
  }
}

TEST(BulkBuildTest, BuiltTreeHoldsTheEntriesInOrderAndPassesTheVerifier) {
  for (size_t n : {0, 1, 2, 62, 63, 64, 200, 2017, 30000}) {
    SCOPED_TRACE(testing::Message() << n << " entries");
    HandFileblock h({{10, true}}, 8);
    const std::vector<Entry> entries = SortedEntries(n, static_cast<uint32_t>(n));
    ASSERT_EQ(Build(h, 1, entries), Status::Ok());
    EXPECT_EQ(h.index(1).entry_count, n);
    EXPECT_EQ(h.index(1).root_page == 0, n == 0);
    uint64_t pages = 0;
    for (const LevelPlan& l : PlanTree(n)) pages += l.pages;
    EXPECT_EQ(h.index(1).slots_used, pages);
    EXPECT_EQ(h.fb().slot_count, pages) << "the file grew by the planned pages";
    // Page n lies at n times the slot size, so slot 0 adds one slot to the length.
    EXPECT_EQ(h.files().Contents(kHandIndexName).size(), (pages + 1) * h.fb().slot_size);
    EXPECT_EQ(Forward(h, 1), entries);
    EXPECT_EQ(VerifyHand(h), "");
  }
}

// The pages of an emptied index (on its free chain) are taken first.
TEST(BulkBuildTest, AnIndexEmptiedBeforeReusesItsFreedPages) {
  HandFileblock h({{10, false}, {5, false}}, 8);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(InsertEntry(h.fb(), 1, i + 1, Numbered(i, 6)), Status::Ok());
  for (int i = 0; i < 100; ++i) ASSERT_EQ(InsertEntry(h.fb(), 2, i + 1, Numbered(i, 5)), Status::Ok());
  for (int i = 0; i < 500; ++i) ASSERT_EQ(RemoveEntry(h.fb(), 1, i + 1, Numbered(i, 6)), Status::Ok());
  ASSERT_EQ(h.index(1).root_page, 0);
  const uint32_t freed = h.index(1).free_count;
  const uint32_t slots = h.index(1).slots_used;
  // 200 entries plan to four leaves and a root, so more than five freed pages cover the whole
  // build and leave some on the chain.
  ASSERT_GT(freed, 5u);
  std::vector<Entry> entries;
  for (int i = 0; i < 200; ++i) entries.emplace_back("K" + Numbered(i, 4), i + 1);
  ASSERT_EQ(Build(h, 1, entries), Status::Ok());
  EXPECT_EQ(h.index(1).slots_used, slots) << "no new page while freed ones were left";
  EXPECT_LT(h.index(1).free_count, freed);
  EXPECT_EQ(Forward(h, 1), entries);
  EXPECT_EQ(VerifyHand(h), "");
}

// Later adds and removes work on a bulk-built tree as on any other.
TEST(BulkBuildTest, OneAtATimeChangesOnABuiltTreeKeepItSound) {
  HandFileblock h({{10, true}}, 8);
  std::vector<Entry> entries = SortedEntries(5000, 3);
  ASSERT_EQ(Build(h, 1, entries), Status::Ok());
  EntryModel model(entries.begin(), entries.end(), EntryOrder{true});
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    if (random() % 3 == 0) {
      auto it = model.begin();
      // The model cannot run empty here: it starts with 5000 entries and loses at most 3000.
      std::advance(it, random() % model.size());
      ASSERT_EQ(RemoveEntry(h.fb(), 1, it->second, it->first), Status::Ok());
      model.erase(it);
    } else {
      // Refs from 10000 up cannot clash with the built ones, 1..5000.
      const Entry e(Numbered(random() % 100000, 6), static_cast<RecordRef>(10000 + i));
      ASSERT_EQ(InsertEntry(h.fb(), 1, e.second, e.first), Status::Ok());
      model.insert(e);
    }
  }
  EXPECT_EQ(Forward(h, 1), std::vector<Entry>(model.begin(), model.end()));
  EXPECT_EQ(VerifyHand(h), "");
}

TEST(BulkBuildTest, AFailedWriteIsReportedAndWritesNoRoot) {
  HandFileblock h({{10, true}}, 8);
  const std::vector<Entry> entries = SortedEntries(3000, 5);
  h.files().FailWrite(20, Fault::kIoError);
  EXPECT_EQ(Build(h, 1, entries), Status(kErrOs));
  // Finish sets the root and the count only after the last page is written, so an earlier failure
  // leaves both at zero.
  EXPECT_EQ(h.index(1).root_page, 0);
  EXPECT_EQ(h.index(1).entry_count, 0u);
}

}  // namespace
}  // namespace store
