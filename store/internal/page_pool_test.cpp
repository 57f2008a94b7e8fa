/*
 * Pins down the visible behaviour of the page pool: how many buffers it takes, which buffer it
 * reuses next, when a changed page reaches the file, and how pages are told apart. Most tests put
 * recognisable pages on disk through a helper, then compare buffer addresses, read counts or page
 * contents. Read counters are reset after the setup, whose own file work would blur them. Eight
 * buffers is the smallest pool allowed, so a ninth page is enough to force a replacement. The last
 * test uses the public index calls instead, with several fileblocks sharing one pool.
 */
#include "store/internal/page_pool.h"

#include <gtest/gtest.h>

#include <string>

#include "store/isam.h"
#include "store/internal/tree_test_support.h"
#include "testing/store_session.h"

namespace store {
namespace {

TEST(PagePoolTest, SizeFollowsFreeMemoryHeapToLeaveAndTheLimits) {
  const int64_t b = kBufferBytes;
  struct Case {
    const char* what;
    int64_t free_memory;
    int32_t heap_to_leave;
    Status status;
    uint32_t buffers;
  };
  // Sizes are given in whole buffers so the results can be worked out by hand. With 100 buffers'
  // worth free, keeping 95 leaves 5 once bit 30 is cleared, which is below the minimum of 8. With
  // 7.5 free the half is dropped, leaving 7, again too few.
  const Case cases[] = {
      {"all but nothing", 100 * b, 0, Status::Ok(), 100},
      {"keeps heapToLeave free", 100 * b, static_cast<int32_t>(50 * b), Status::Ok(), 50},
      {"bit 30 limits to 8", 100 * b, 1 << 30, Status::Ok(), 8},
      {"bit 30 cleared before keeping", 100 * b, (1 << 30) | static_cast<int32_t>(95 * b),
       Status(kErrTooFewBuffers), 0},
      {"fewer than 8", 7 * b + b / 2, 0, Status(kErrTooFewBuffers), 0},
      {"exactly 8", 8 * b, 0, Status::Ok(), 8},
      {"budget caps a large memory", int64_t{1} << 40, 10000, Status::Ok(),
       static_cast<uint32_t>(kPoolBudgetBytes / kBufferBytes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFreeMemoryForTesting(c.free_memory);
    // Preset to 99 so that the failing cases, which expect 0, show that StartPool sets the count
    // on failure too.
    uint32_t buffers = 99;
    EXPECT_EQ(StartPool(c.heap_to_leave, buffers), c.status);
    EXPECT_EQ(buffers, c.buffers);
    EXPECT_EQ(PoolBufferCount(), c.buffers);
    // Needed after each success, or the next StartPool would report that a pool exists; after a
    // failing case it runs with no pool built.
    ReleasePool();
  }
  // Goes back to measuring, so the pretended memory does not carry over into later tests.
  SetFreeMemoryForTesting(-1);
}

TEST(PagePoolTest, StartingTwiceFailsAndKeepsThePool) {
  HandFileblock h({{10, false}}, 16);
  int32_t no = 0;
  PageRef page;
  ASSERT_EQ(NewPage(h.fb(), 1, no, page), Status::Ok());
  uint32_t buffers = 0;
  EXPECT_EQ(StartPool(0, buffers), Status(kErrStarted));
  EXPECT_EQ(PoolBufferCount(), 16u);
  PageRef again;
  EXPECT_EQ(GetPage(h.fb(), 1, no, again), Status::Ok());
  // An equal address shows that the refused start left the page in its old buffer.
  EXPECT_EQ(again, page);
}

// n pages of index 1 written to the file, none cached.
void PagesOnDisk(HandFileblock& h, int n) {
  for (int i = 1; i <= n; ++i) {
    int32_t no = 0;
    PageRef page;
    ASSERT_EQ(NewPage(h.fb(), 1, no, page), Status::Ok());
    page->count = 1;
    page->left_child = 0;
    page->Item(1) = PageItem{};
    // Each page stores its own number as the ref of its only item, so a test can tell which page
    // it got and whether a change reached it.
    page->Item(1).ref = no;
    MarkPageChanged(page);
  }
  // Releasing the buffers makes the first GetPage of each page a real read.
  ASSERT_EQ(FlushPages(h.fb(), true), Status::Ok());
}

TEST(PagePoolTest, SecondGetOfAPageIsTheSameBufferWithoutARead) {
  HandFileblock h({{10, false}}, 8);
  PagesOnDisk(h, 3);
  h.files().ResetCounters();
  PageRef first;
  PageRef second;
  ASSERT_EQ(GetPage(h.fb(), 1, 2, first), Status::Ok());
  EXPECT_EQ(h.files().reads(), 1u);
  EXPECT_EQ(first->Item(1).ref, 2);
  ASSERT_EQ(GetPage(h.fb(), 1, 2, second), Status::Ok());
  EXPECT_EQ(second, first);
  EXPECT_EQ(h.files().reads(), 1u);
}

TEST(PagePoolTest, LeastRecentlyUsedPageIsTheVictim) {
  HandFileblock h({{10, false}}, 8);
  PagesOnDisk(h, 9);
  PageRef page;
  for (int32_t p = 1; p <= 8; ++p) ASSERT_EQ(GetPage(h.fb(), 1, p, page), Status::Ok());
  ASSERT_EQ(GetPage(h.fb(), 1, 1, page), Status::Ok());  // page 2 is now the oldest
  ASSERT_EQ(GetPage(h.fb(), 1, 9, page), Status::Ok());
  h.files().ResetCounters();
  // Page 2 is left for last: fetching it into the full pool evicts another page, which would spoil
  // the zero count.
  for (int32_t p : {1, 3, 4, 5, 6, 7, 8, 9}) ASSERT_EQ(GetPage(h.fb(), 1, p, page), Status::Ok());
  EXPECT_EQ(h.files().reads(), 0u) << "every page but 2 is still cached";
  ASSERT_EQ(GetPage(h.fb(), 1, 2, page), Status::Ok());
  EXPECT_EQ(h.files().reads(), 1u);
}

TEST(PagePoolTest, FreedPageBufferIsTheNextOneReused) {
  HandFileblock h({{10, false}}, 8);
  PagesOnDisk(h, 8);
  PageRef pages[9];
  for (int32_t p = 1; p <= 8; ++p) ASSERT_EQ(GetPage(h.fb(), 1, p, pages[p]), Status::Ok());
  ASSERT_EQ(FreePage(h.fb(), pages[5]), Status::Ok());
  EXPECT_EQ(h.index(1).first_free, 5);
  int32_t no = 0;
  PageRef fresh;
  ASSERT_EQ(NewPage(h.fb(), 1, no, fresh), Status::Ok());
  EXPECT_EQ(no, 5) << "the freed page number is reused first";
  // After FreePage the old PageRef is good only for comparing addresses, which does not touch the
  // page.
  EXPECT_EQ(fresh, pages[5]) << "and so is its buffer";
  h.files().ResetCounters();
  PageRef page;
  // No reads here means NewPage evicted none of the other seven pages.
  for (int32_t p : {1, 2, 3, 4, 6, 7, 8}) ASSERT_EQ(GetPage(h.fb(), 1, p, page), Status::Ok());
  EXPECT_EQ(h.files().reads(), 0u);
}

TEST(PagePoolTest, FreedBufferQueuesBehindBuffersThatWereFreeAlready) {
  HandFileblock h({{10, false}}, 8);
  PagesOnDisk(h, 3);
  PageRef pages[4];
  for (int32_t p = 1; p <= 3; ++p) ASSERT_EQ(GetPage(h.fb(), 1, p, pages[p]), Status::Ok());
  ASSERT_EQ(FreePage(h.fb(), pages[2]), Status::Ok());
  // Five buffers never held a page since the flush; they go first, then page 2's.
  for (int i = 1; i <= 6; ++i) {
    int32_t no = 0;
    PageRef fresh;
    ASSERT_EQ(NewPage(h.fb(), 1, no, fresh), Status::Ok());
    // Must be false for new pages 1 to 5 and true for the sixth, so reuse that comes too early or
    // too late fails.
    EXPECT_EQ(fresh == pages[2], i == 6) << "new page " << i;
    EXPECT_NE(fresh, pages[1]);
    EXPECT_NE(fresh, pages[3]);
  }
}

TEST(PagePoolTest, ChangedVictimIsWrittenFirstAndAFailedWriteKeepsIt) {
  HandFileblock h({{10, false}}, 8);
  PagesOnDisk(h, 9);
  PageRef page;
  ASSERT_EQ(GetPage(h.fb(), 1, 1, page), Status::Ok());
  page->Item(1).ref = 4242;
  MarkPageChanged(page);
  // Pages 2 to 8 take the other seven buffers, leaving changed page 1 as the oldest, so the next
  // miss has to write it.
  for (int32_t p = 2; p <= 8; ++p) ASSERT_EQ(GetPage(h.fb(), 1, p, page), Status::Ok());
  h.files().FailWrite(1, Fault::kIoError);
  EXPECT_EQ(GetPage(h.fb(), 1, 9, page), Status(kErrOs));
  EXPECT_EQ(h.PageOnDisk(1, 1).Item(1).ref, 1) << "nothing reached the file";
  // A page read again from the file would show 1, not 4242. This access also makes page 1 the
  // newest, so the loop below touches 2 to 8 again before page 9 pushes it out.
  ASSERT_EQ(GetPage(h.fb(), 1, 1, page), Status::Ok());
  EXPECT_EQ(page->Item(1).ref, 4242) << "the victim stays cached and changed";
  for (int32_t p = 2; p <= 9; ++p) ASSERT_EQ(GetPage(h.fb(), 1, p, page), Status::Ok());
  EXPECT_EQ(h.PageOnDisk(1, 1).Item(1).ref, 4242) << "written when it was evicted";
}

TEST(PagePoolTest, SamePageNumberOfTwoIndexesIsTwoPages) {
  HandFileblock h({{10, false}, {5, false}}, 8);
  int32_t a = 0;
  int32_t b = 0;
  PageRef pa;
  PageRef pb;
  ASSERT_EQ(NewPage(h.fb(), 1, a, pa), Status::Ok());
  ASSERT_EQ(NewPage(h.fb(), 2, b, pb), Status::Ok());
  // Without equal numbers the comparison of buffers below would prove nothing.
  ASSERT_EQ(a, b);
  EXPECT_NE(pa, pb);
  EXPECT_EQ(PageKeyNumberOf(pb), 2);
  EXPECT_EQ(PageNumberOf(pb), b);
}

TEST(PagePoolTest, FlushWritesChangedPagesAndDiscardDropsThem) {
  HandFileblock h({{10, false}}, 8);
  PagesOnDisk(h, 2);
  PageRef page;
  ASSERT_EQ(GetPage(h.fb(), 1, 1, page), Status::Ok());
  page->Item(1).ref = 11;
  MarkPageChanged(page);
  ASSERT_EQ(FlushPages(h.fb(), false), Status::Ok());
  EXPECT_EQ(h.PageOnDisk(1, 1).Item(1).ref, 11);
  ASSERT_EQ(GetPage(h.fb(), 1, 2, page), Status::Ok());
  page->Item(1).ref = 22;
  MarkPageChanged(page);
  // The change to page 2 was marked but not flushed, so the file still holds the ref 2 from the
  // setup.
  DiscardPages(h.fb());
  h.files().ResetCounters();
  ASSERT_EQ(GetPage(h.fb(), 1, 2, page), Status::Ok());
  EXPECT_EQ(h.files().reads(), 1u) << "discarded pages are read again";
  EXPECT_EQ(page->Item(1).ref, 2) << "and their changes are gone";
}

// Pages are found by fileblock, index and number: the same numbers in fileblocks open
// side by side (and in one opened where a closed one was) are pages of their own.
TEST(PagePoolTest, PagesOfFileblocksOpenTogetherNeverMix) {
  testing_support::StoreSession session;
  ScopedFaultFiles files;
  const KeyDefinition keys[] = {{10, false}, {5, true}};
  auto fill = [](Fileblock* fb, const std::string& prefix) {
    for (int i = 0; i < 300; ++i) {
      const std::string key = prefix + std::to_string(1000 + i);
      IndexInsert(fb, 1, i + 1, key);
      ASSERT_TRUE(IsamSuccess) << IsamError;
      // One prefix letter and four digits make five characters, A1000 to A1299, so the cut keeps
      // the whole key and both indexes hold the same texts.
      IndexInsert(fb, 2, i + 1, key.substr(0, 5));
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
  };
  auto first_key = [](Fileblock* fb, int k) {
    // Starts from the beginning whatever position earlier calls left, so IndexNext yields the
    // lowest key.
    IndexResetPosition(fb, k);
    RecordRef ref = 0;
    std::string key;
    IndexNext(fb, k, ref, key);
    return key;
  };
  Fileblock* a = nullptr;
  Fileblock* b = nullptr;
  for (const char* name : {"A", "B", "C"}) FileblockCreate(name, 30, 2, keys);
  FileblockOpen(a, "A", false, false, false, false);
  FileblockOpen(b, "B", false, false, false, false);
  fill(a, "A");
  fill(b, "B");
  EXPECT_EQ(first_key(a, 1), "A1000");
  EXPECT_EQ(first_key(b, 1), "B1000");
  FileblockClose(a);
  ASSERT_TRUE(IsamSuccess);
  Fileblock* c = nullptr;
  FileblockOpen(c, "C", false, false, false, false);
  fill(c, "C");
  EXPECT_EQ(first_key(c, 2), "C1000");
  EXPECT_EQ(first_key(b, 2), "B1000");
  FileblockClose(b);
  FileblockClose(c);
  FileblockOpen(a, "A", false, false, false, false);
  ASSERT_TRUE(IsamSuccess);
  EXPECT_EQ(first_key(a, 1), "A1000");
  // All 300 keys must come back from A's file after C was filled in the same pool.
  EXPECT_EQ(KeyCount(a, 2), 300);
  FileblockClose(a);
}

}  // namespace
}  // namespace store
