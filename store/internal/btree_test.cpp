/*
 * Drives the index tree through InsertEntry and RemoveEntry and reads the result back by searches,
 * by stepping and from raw pages. The small tests pin item counts, separators and the free chain
 * where a page splits, shares, borrows or merges, so their numbers hold for pages of 62 items and
 * halves of 31. The random tests apply the same operations to an ordered model and compare the
 * two. Forward and Backward reset the position of the index before walking it, and VerifyHand
 * flushes before it reads the index file.
 */
#include "store/internal/btree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "store/internal/page_pool.h"
#include "store/internal/tree_test_support.h"
#include "store/internal/verifier_chain.h"

namespace store {
namespace {

// The zero padding makes byte order equal numeric order: 9 and 10 become "000009" and "000010",
// where "9" would sort after "10". This holds while the number has no more digits than width; a
// longer one is returned unpadded.
std::string Numbered(int i, int width = 6) {
  std::string s = std::to_string(i);
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

// The PageRef ends with this call and the reference leads to a pool page, so a caller that goes on
// to fetch other pages copies the IndexPage first, as the tests do with the root.
IndexPage& Page(HandFileblock& h, int k, int32_t page_no) {
  PageRef page;
  EXPECT_EQ(GetPage(h.fb(), k, page_no, page), Status::Ok());
  return *page;
}

// Depth 0 with a valid position stands outside the entries, so the first StepNext gives the lowest
// one. Any failure ends the loop; the check after it tells the normal end from a read error. The
// index's own position is overwritten.
std::vector<Entry> Forward(HandFileblock& h, int k) {
  h.index(k).depth = 0;
  h.index(k).position_valid = true;
  std::vector<Entry> out;
  RecordRef ref = 0;
  std::string key;
  Status s;
  while ((s = StepNext(h.fb(), k, ref, key)).ok()) out.emplace_back(key, ref);
  EXPECT_EQ(s, Status(kErrNoNext));
  return out;
}

// Walks down from the highest entry, then reverses the list so that it can be compared directly
// with the same expected order as Forward.
std::vector<Entry> Backward(HandFileblock& h, int k) {
  h.index(k).depth = 0;
  h.index(k).position_valid = true;
  std::vector<Entry> out;
  RecordRef ref = 0;
  std::string key;
  Status s;
  while ((s = StepPrevious(h.fb(), k, ref, key)).ok()) out.emplace_back(key, ref);
  EXPECT_EQ(s, Status(kErrNoPrevious));
  std::reverse(out.begin(), out.end());
  return out;
}

// The verifier reads the file and not the pool, hence the flush first. Findings are joined into
// one string, so a clean tree compares equal to "" and a failing test prints what was found.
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

// With root page 0 the descent of RemoveEntry ends at once with found = false, which becomes
// kErrNoEntryToRemove. FindKey sets ref to 0 on a miss, while key must come through all the
// failures unchanged.
TEST(BTreeTest, EmptyIndexFailsEveryLookupWithItsOwnNumber) {
  HandFileblock h({{10, false}});
  RecordRef ref = 7;
  std::string key = "A";
  EXPECT_EQ(FindKey(h.fb(), 1, ref, "A"), Status(kErrNoSuchKey));
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(SearchKey(h.fb(), 1, ref, key), Status(kErrNoKeyAbove));
  EXPECT_EQ(StepNext(h.fb(), 1, ref, key), Status(kErrNoNext));
  EXPECT_EQ(StepPrevious(h.fb(), 1, ref, key), Status(kErrNoPrevious));
  EXPECT_EQ(RemoveEntry(h.fb(), 1, 1, "A"), Status(kErrNoEntryToRemove));
  EXPECT_EQ(key, "A");
}

// Key 63 arrives at a root holding 1 to 62. A root has no sibling to share with, so it splits: 1
// to 31 stay, 32 goes up into a new root, and 33 to 63 go to the new right page.
TEST(BTreeTest, SixtyThirdEntrySplitsTheFullRootIntoOneOverTwoHalves) {
  HandFileblock h({{10, false}});
  for (int i = 1; i <= 62; ++i) ASSERT_EQ(InsertEntry(h.fb(), 1, i, Numbered(i)), Status::Ok());
  EXPECT_EQ(h.index(1).slots_used, 1u);
  EXPECT_EQ(Page(h, 1, h.index(1).root_page).count, 62);
  ASSERT_EQ(InsertEntry(h.fb(), 1, 63, Numbered(63)), Status::Ok());
  IndexPage root = Page(h, 1, h.index(1).root_page);
  ASSERT_EQ(root.count, 1);
  EXPECT_EQ(root.Item(1).Key(), Numbered(32));
  EXPECT_EQ(Page(h, 1, root.left_child).count, 31);
  EXPECT_EQ(Page(h, 1, root.Item(1).child).count, 31);
  EXPECT_EQ(h.index(1).entry_count, 63u);
  EXPECT_EQ(VerifyHand(h), "");
}

// Root over two leaves of 31 (keys 0002, 0004, ... 0126 by twos, separator 0064).
void TwoLeaves(HandFileblock& h) {
  // The 63rd insertion causes the split, and the ref is half the key. A failed ASSERT_EQ returns
  // from this helper alone, not from the test that called it.
  for (int i = 1; i <= 63; ++i) ASSERT_EQ(InsertEntry(h.fb(), 1, i, Numbered(2 * i)), Status::Ok());
}

// The run to be shared is the 63 overflowing items, the separator and the sibling's n. With n = 31
// that is 95: 47 left, one up, 47 right. With n = 32 it is 96, and the odd item stays with the
// page that overflowed, so the larger side changes with the direction.
TEST(BTreeTest, FullLeafMovesItemsToItsSiblingInsteadOfSplitting) {
  struct Case {
    const char* what;
    int first_odd;          // odd keys fill one leaf: below or above the separator 64
    int sibling_extra;      // 0, or one more key for the sibling first
    int left_count, right_count;
  };
  // 31 odd keys make the chosen leaf full (62), the 32nd overflows it. The overflowing
  // page keeps ceil((n + 63) / 2) items, its sibling of n items ends with the floor.
  const Case cases[] = {
      {"left leaf to its right sibling of 31", 1, 0, 47, 47},
      {"last leaf to its left sibling of 31", 65, 0, 47, 47},
      {"left leaf to its right sibling of 32", 1, 127, 48, 47},
      {"last leaf to its left sibling of 32", 65, 1, 47, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandFileblock h({{10, false}});
    TwoLeaves(h);
    if (c.sibling_extra != 0) {
      // The extra key lies on the far side of 64 from the odd keys, so it reaches the sibling and
      // does not collide with any of them: 127 goes with the odd keys 1 to 63, and 1 with 65 to
      // 127.
      ASSERT_EQ(InsertEntry(h.fb(), 1, 999, Numbered(c.sibling_extra)), Status::Ok());
    }
    for (int j = 0; j < 32; ++j) {
      const int key = c.first_odd + 2 * j;
      ASSERT_EQ(InsertEntry(h.fb(), 1, 1000 + key, Numbered(key)), Status::Ok());
    }
    // The three pages are the two leaves and the root made by TwoLeaves; a split would have taken
    // a fourth.
    EXPECT_EQ(h.index(1).slots_used, 3u) << "no page was split";
    IndexPage root = Page(h, 1, h.index(1).root_page);
    ASSERT_EQ(root.count, 1);
    EXPECT_EQ(Page(h, 1, root.left_child).count, c.left_count);
    EXPECT_EQ(Page(h, 1, root.Item(1).child).count, c.right_count);
    EXPECT_EQ(VerifyHand(h), "");
  }
}

// The number of items moved is k = (sibling count - 30) / 2. A sibling of 35 gives k = 2: for the
// removal of 2, the left leaf takes 64 and 66, and 68 becomes the separator. A sibling of 31 gives
// k = 0, so the pages merge: 30 + 1 + 31 = 62, exactly a full page.
TEST(BTreeTest, LeafFallingTo30BorrowsFromOrMergesWithTheSiblingItsPlaceNames) {
  struct Case {
    const char* what;
    std::vector<int> sibling_extra;  // keys added to the sibling first
    int removed;                     // from the page that falls to 30
    const char* separator;           // "" when the leaves merge and the root collapses
    int left_count, right_count;     // after; right_count 0 when merged
    const char* right_first;
  };
  // Two leaves of 31 (keys 2..62 | 66..126 by twos) under the separator 64.
  const Case cases[] = {
      {"borrow 2 from the right sibling", {127, 128, 129, 130}, 2, "000068", 32, 33, "000070"},
      {"borrow 2 from the left sibling", {1, 3, 5, 7}, 126, "000060", 33, 32, "000062"},
      // The separator itself: its predecessor 62 takes its place, the left leaf falls to 30.
      {"predecessor, then borrow", {127, 128, 129, 130}, 64, "000068", 32, 33, "000070"},
      {"merge with the right sibling", {}, 2, "", 62, 0, ""},
      {"merge with the left sibling", {}, 126, "", 62, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandFileblock h({{10, false}});
    TwoLeaves(h);
    // Both page numbers are taken before the removal, since a merge empties the root and root_page
    // then names the leaf. The left leaf survives a merge in either direction, because the right
    // page's items are always the ones that move.
    int32_t left_no = Page(h, 1, h.index(1).root_page).left_child;
    int32_t old_root = h.index(1).root_page;
    for (int key : c.sibling_extra) ASSERT_EQ(InsertEntry(h.fb(), 1, key, Numbered(key)), Status::Ok());
    // Ref 0 matches no stored record; without duplicates the key alone picks the entry.
    ASSERT_EQ(RemoveEntry(h.fb(), 1, 0, Numbered(c.removed)), Status::Ok());
    if (c.right_count == 0) {
      EXPECT_EQ(h.index(1).root_page, left_no) << "the merged leaf is the root";
      EXPECT_EQ(Page(h, 1, left_no).count, c.left_count);
      // The merge frees the right leaf first and RemoveTree frees the emptied root afterwards, so
      // the root heads the free chain.
      EXPECT_EQ(h.index(1).first_free, old_root) << "the old root was freed last";
      EXPECT_EQ(h.index(1).free_count, 2u);
    } else {
      IndexPage root = Page(h, 1, h.index(1).root_page);
      ASSERT_EQ(root.count, 1);
      EXPECT_EQ(root.Item(1).Key(), c.separator);
      EXPECT_EQ(Page(h, 1, root.left_child).count, c.left_count);
      IndexPage right = Page(h, 1, root.Item(1).child);
      EXPECT_EQ(right.count, c.right_count);
      EXPECT_EQ(right.Item(1).Key(), c.right_first);
    }
    EXPECT_EQ(VerifyHand(h), "");
  }
}

// Entries are ordered by key and then by record, so SMITHSON with record 1 still follows all the
// SMITH entries. FindKey compares whole keys: the prefix SMIT is a miss and sets ref to 0.
TEST(BTreeTest, DuplicatesStepInRecordOrderAndFindGivesTheLowest) {
  HandFileblock h({{10, true}});
  for (RecordRef r : {9, 2, 5}) ASSERT_EQ(InsertEntry(h.fb(), 1, r, "SMITH"), Status::Ok());
  ASSERT_EQ(InsertEntry(h.fb(), 1, 1, "SMITHSON"), Status::Ok());
  // Allowing duplicates permits one key for several records, not the same key and record pair
  // twice.
  ASSERT_EQ(InsertEntry(h.fb(), 1, 5, "SMITH"), Status(kErrEntryPresent));
  EXPECT_EQ(Forward(h, 1), (std::vector<Entry>{{"SMITH", 2}, {"SMITH", 5}, {"SMITH", 9},
                                               {"SMITHSON", 1}}));
  RecordRef ref = -1;
  ASSERT_EQ(FindKey(h.fb(), 1, ref, "SMITH"), Status::Ok());
  EXPECT_EQ(ref, 2);
  EXPECT_EQ(FindKey(h.fb(), 1, ref, "SMIT"), Status(kErrNoSuchKey));
  EXPECT_EQ(ref, 0);
}

TEST(BTreeTest, WithoutDuplicatesASecondRecordWithTheSameKeyIsRefused) {
  HandFileblock h({{10, false}});
  ASSERT_EQ(InsertEntry(h.fb(), 1, 7, "SMITH"), Status::Ok());
  EXPECT_EQ(InsertEntry(h.fb(), 1, 3, "SMITH"), Status(kErrEntryPresent));
  // ChangeIndex adds its delta only when the change reports done, so a refused insertion leaves
  // the count alone.
  EXPECT_EQ(h.index(1).entry_count, 1u);
  // Removal by key alone, whatever ref is passed.
  EXPECT_EQ(RemoveEntry(h.fb(), 1, 99, "SMITH"), Status::Ok());
  EXPECT_EQ(h.index(1).entry_count, 0u);
}

// The length is checked before ChangeIndex is entered, so neither the journal nor a page is
// touched. A key of exactly 5 bytes still fits. Flushing before each look at the file makes the
// byte comparison cover changes still held in the pool.
TEST(BTreeTest, KeyLongerThanTheIndexIsRefusedAndChangesNothing) {
  HandFileblock h({{5, false}});
  ASSERT_EQ(InsertEntry(h.fb(), 1, 1, "ABCDE"), Status::Ok());
  h.Flush();
  std::vector<uint8_t> before = h.files().Contents(kHandIndexName);
  EXPECT_EQ(InsertEntry(h.fb(), 1, 2, "ABCDEF"), Status(kErrKeyTooLong));
  h.Flush();
  EXPECT_EQ(h.files().Contents(kHandIndexName), before);
  EXPECT_EQ(h.index(1).entry_count, 1u);
}

TEST(BTreeTest, SearchesAnswerBetweenBeforeAndAfterTheEntries) {
  HandFileblock h({{10, false}});
  // Odd keys are absent and key 2 * i has ref i, which is why the search that lands on 8 must give
  // ref 4.
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(InsertEntry(h.fb(), 1, i, Numbered(2 * i)), Status::Ok());
  struct Case {
    std::string key;
    int scan;
    Status status;
    std::string want_key;   // "" = unchanged
  };
  const Case cases[] = {
      {Numbered(7), 1, Status::Ok(), Numbered(8)},
      {Numbered(7), -1, Status::Ok(), Numbered(6)},
      {Numbered(7), 0, Status(kErrEntryAbsent), ""},
      {Numbered(8), 0, Status::Ok(), Numbered(8)},
      {Numbered(1), -1, Status(kErrNoPrevious), ""},
      {Numbered(999), 1, Status(kErrNoNext), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " scan " + std::to_string(c.scan));
    RecordRef ref = 0;
    std::string key = c.key;
    EXPECT_EQ(FindEntry(h.fb(), 1, ref, key, c.scan), c.status);
    EXPECT_EQ(key, c.want_key.empty() ? c.key : c.want_key);
  }
  RecordRef ref = 0;
  std::string key = Numbered(7);
  ASSERT_EQ(SearchKey(h.fb(), 1, ref, key), Status::Ok());
  EXPECT_EQ(key, Numbered(8));
  EXPECT_EQ(ref, 4);
  key = Numbered(401);
  EXPECT_EQ(SearchKey(h.fb(), 1, ref, key), Status(kErrNoKeyAbove));
  EXPECT_EQ(key, Numbered(401));
  bool present = false;
  h.index(1).depth = 3;  // HasEntry neither uses nor changes the position
  ASSERT_EQ(HasEntry(h.fb(), 1, 0, Numbered(400), present), Status::Ok());
  EXPECT_TRUE(present);
  ASSERT_EQ(HasEntry(h.fb(), 1, 0, Numbered(399), present), Status::Ok());
  EXPECT_FALSE(present);
  EXPECT_EQ(h.index(1).depth, 3);
}

// Each removal makes the position invalid, so the following StepNext has to find its place again
// from the ref and key passed in, although that entry is gone. It must neither skip nor repeat an
// entry.
TEST(BTreeTest, RemovingTheEntryJustSteppedToThenSteppingOnGivesItsFollower) {
  HandFileblock h({{10, true}});
  // Fifty keys with ten records each, so the place has to be found by record within a key as well
  // as between keys.
  for (int i = 1; i <= 500; ++i) ASSERT_EQ(InsertEntry(h.fb(), 1, i, Numbered(i % 50)), Status::Ok());
  std::vector<Entry> all = Forward(h, 1);
  h.index(1).depth = 0;
  h.index(1).position_valid = true;
  RecordRef ref = 0;
  std::string key;
  size_t seen = 0;
  std::vector<Entry> kept;
  // Remove every third entry right after stepping to it, and step on from it.
  while (StepNext(h.fb(), 1, ref, key).ok()) {
    ASSERT_EQ(Entry(key, ref), all[seen]);
    if (seen % 3 == 0) {
      ASSERT_EQ(RemoveEntry(h.fb(), 1, ref, key), Status::Ok());
    } else {
      kept.emplace_back(key, ref);
    }
    ++seen;
  }
  EXPECT_EQ(seen, all.size());
  EXPECT_EQ(Forward(h, 1), kept);
  EXPECT_EQ(VerifyHand(h), "");
}

TEST(BTreeTest, PositionNotValidWithoutAutoRepositionIsAnError) {
  HandFileblock h({{10, false}});
  ASSERT_EQ(InsertEntry(h.fb(), 1, 1, "A"), Status::Ok());
  h.index(1).auto_reposition = false;
  RecordRef ref = 1;
  std::string key = "A";
  // The insertion left the position invalid, and with auto_reposition off a step reports that
  // instead of searching.
  EXPECT_EQ(StepNext(h.fb(), 1, ref, key), Status(kErrNextInvalid));
  EXPECT_EQ(StepPrevious(h.fb(), 1, ref, key), Status(kErrPreviousInvalid));
  h.index(1).auto_reposition = true;
  // Re-found from the entry passed in: nothing after A, nothing before it.
  EXPECT_EQ(StepNext(h.fb(), 1, ref, key), Status(kErrNoNext));
  // The failed StepNext left the position at the end, from where StepPrevious would return A
  // itself. Making it invalid again forces a new search from the entry A, which has nothing before
  // it.
  h.index(1).position_valid = false;
  EXPECT_EQ(StepPrevious(h.fb(), 1, ref, key), Status(kErrNoPrevious));
  // At depth 0 after the end, the next step starts again from the other end.
  EXPECT_EQ(StepPrevious(h.fb(), 1, ref, key), Status::Ok());
  EXPECT_EQ(key, "A");
}

TEST(BTreeTest, DeletingEverythingFreesEveryPageAndReinsertingReusesNewestFirst) {
  HandFileblock h({{10, false}, {10, false}});
  const int n = 3000;
  for (int i = 1; i <= n; ++i) ASSERT_EQ(InsertEntry(h.fb(), 1, i, Numbered(i)), Status::Ok());
  uint32_t pages = h.index(1).slots_used;
  // Guards the test's worth: with few pages the free chain would hardly be exercised.
  ASSERT_GT(pages, 40u);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(RemoveEntry(h.fb(), 1, i, Numbered(i)), Status::Ok());
  EXPECT_EQ(h.index(1).root_page, 0);
  EXPECT_EQ(h.index(1).entry_count, 0u);
  EXPECT_EQ(h.index(1).free_count, pages);
  EXPECT_EQ(VerifyHand(h), "");
  // Freed pages are handed out newest first, so the head of the chain must become the next root,
  // with slots_used unchanged and free_count one lower.
  int32_t newest = h.index(1).first_free;
  ASSERT_EQ(InsertEntry(h.fb(), 1, 1, "X"), Status::Ok());
  EXPECT_EQ(h.index(1).root_page, newest);
  EXPECT_EQ(h.index(1).slots_used, pages);
  EXPECT_EQ(h.index(1).free_count, pages - 1);
  // The other index of the fileblock is not affected by the chain of the first.
  ASSERT_EQ(InsertEntry(h.fb(), 2, 1, "X"), Status::Ok());
  // Page numbers are counted per index, so the first page of the second index is 1 even though the
  // first index has used many.
  EXPECT_EQ(h.index(2).root_page, 1);
  EXPECT_EQ(VerifyHand(h), "");
}

// The decisive insertion touches nine pages: three on the path, the full siblings of the leaf and
// the middle page, three split-off pages and a new root. With eight buffers some must be reused
// midway, which works because the tree code gets pages again by number.
TEST(BTreeTest, EightBufferPoolCompletesAnInsertThatSplitsThreeLevels) {
  HandFileblock h({{4, true}}, 8);
  StoreDescriptor& d = h.index(1);
  int splits_at_three_levels = 0;
  int i = 0;
  // Ascending keys keep the pages nearly full, so the tree soon needs a fourth level.
  while (splits_at_three_levels == 0 && i < 400000) {
    ++i;
    uint32_t before = d.slots_used;
    // All keys are equal, so the rising ref alone gives the order. Three full levels hold 63 * 63
    // * 63 - 1 = 250046 entries, so the fourth level must come before the loop's limit of 400000.
    ASSERT_EQ(InsertEntry(h.fb(), 1, i, "K"), Status::Ok());
    // Three splits and a new root: four new pages in one insertion.
    if (d.slots_used - before == 4) ++splits_at_three_levels;
  }
  ASSERT_EQ(splits_at_three_levels, 1) << "after " << i << " insertions";
  EXPECT_EQ(d.entry_count, static_cast<uint32_t>(i));
  EXPECT_EQ(VerifyHand(h), "");
}

// A long random mix of insertions and removals against an ordered model; after every
// batch the verifier finds nothing and both walks equal the model.
void RandomModelRun(uint32_t seed, int operations, int batch, bool duplicates, int key_length,
                    uint32_t buffers) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  HandFileblock h({{static_cast<uint8_t>(key_length), duplicates}}, buffers);
  // The model gets the same duplicates rule as the index. Without duplicates, two entries with one
  // key count as equal, so its insert refuses exactly where the tree should answer
  // kErrEntryPresent.
  EntryModel model(EntryOrder{duplicates});
  std::mt19937 rng(seed);
  // A small alphabet and short keys make many equal keys and shared prefixes.
  auto random_key = [&] {
    // Lengths run from 0 to key_length, so the empty key and the longest allowed one both occur.
    int length = std::uniform_int_distribution<int>(0, key_length)(rng);
    std::string k;
    // Two of the four bytes lie above 0x7f, where signed and unsigned char order differ, so a
    // comparison that disagreed with the model there would show in the walks.
    for (int j = 0; j < length; ++j) k.push_back(static_cast<char>("AB\x80\xff"[rng() % 4]));
    return k;
  };
  // Holds the same entries as the model, in no particular order, because a set cannot be picked
  // from by index.
  std::vector<Entry> live;
  for (int op = 1; op <= operations; ++op) {
    // Growing in the first half, shrinking in the second: splits, then merges and collapses.
    uint32_t insert_percent = op <= operations / 2 ? 65 : 35;
    // An empty tree forces an insertion, which also keeps the removal branch from taking a
    // remainder by zero.
    bool insert = live.empty() || rng() % 100 < insert_percent;
    if (insert) {
      Entry e(random_key(), static_cast<RecordRef>(1 + rng() % 5000));
      bool fresh = model.insert(e).second;
      Status s = InsertEntry(h.fb(), 1, e.second, e.first);
      ASSERT_EQ(s, fresh ? Status::Ok() : Status(kErrEntryPresent)) << "insert at op " << op;
      if (fresh) live.push_back(e);
    } else {
      size_t pick = rng() % live.size();
      Entry e = live[pick];
      // The entry is copied out before its slot is overwritten by the last one; this removes it
      // without shifting the vector.
      live[pick] = live.back();
      live.pop_back();
      ASSERT_EQ(model.erase(e), 1u);
      ASSERT_EQ(RemoveEntry(h.fb(), 1, e.second, e.first), Status::Ok()) << "remove at op " << op;
    }
    // The second condition checks the final state even when operations is not a multiple of batch.
    if (op % batch == 0 || op == operations) {
      ASSERT_EQ(h.index(1).entry_count, model.size());
      ASSERT_EQ(VerifyHand(h), "") << "after op " << op;
      std::vector<Entry> want(model.begin(), model.end());
      // Without duplicates the model keeps the first ref of a key, as the tree does.
      ASSERT_EQ(Forward(h, 1), want) << "after op " << op;
      ASSERT_EQ(Backward(h, 1), want) << "after op " << op;
    }
  }
}

TEST(BTreeModelTest, RandomInsertsAndRemovesMatchAnOrderedModel) {
  // Keys of at most 3 bytes from 4 letters give only 85 different keys, so records decide most of
  // the order. The second run refuses repeated keys, and the third works with 8 buffers.
  RandomModelRun(1, 20000, 2500, true, 3, 64);
  RandomModelRun(2, 20000, 2500, false, 6, 64);
  RandomModelRun(3, 10000, 2500, true, 30, 8);
}

// Longer runs of the same check with larger batches, since each check walks the whole tree twice
// and verifies the file. The last run has 2000 buffers, against 8 in the one before it.
TEST(CampaignBTreeModelTest, LongRandomRunsMatchAnOrderedModel) {
  RandomModelRun(11, 120000, 10000, true, 3, 64);
  RandomModelRun(12, 120000, 10000, false, 8, 64);
  RandomModelRun(13, 120000, 20000, true, 30, 8);
  RandomModelRun(14, 150000, 25000, true, 12, 2000);
}

}  // namespace
}  // namespace store
