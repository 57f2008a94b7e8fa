// The store's checks fire when the code breaks one of its own promises. The store's tests
// are built with the checks on in every build (store/CMakeLists.txt): should that wiring
// break, these tests fail rather than skip.
#include "store/internal/check.h"

#include <gtest/gtest.h>

#include "store/internal/journal.h"
#include "store/internal/page_pool.h"
#include "store/internal/tree_test_support.h"

namespace store {
namespace {

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(STORE_CHECKS) << "the store's tests are built without its checks (ARCHERY_STORE_CHECKS)";
  }

  // Pages 1..n of index 1 written out and dropped from the pool.
  static void PagesOnDisk(HandFileblock& h, int n) {
    for (int i = 1; i <= n; ++i) {
      int32_t no = 0;
      PageRef page;
      ASSERT_EQ(NewPage(h.fb(), 1, no, page), Status::Ok());
      page->count = 1;
      MarkPageChanged(page);
    }
    ASSERT_EQ(FlushPages(h.fb(), true), Status::Ok());
  }
};

TEST_F(CheckTest, AFailedCheckAbortsWithItsPlaceAndCondition) {
  EXPECT_DEATH(STORE_CHECK(1 + 1 == 3), "check_test.cpp:[0-9]+: store check failed: 1 \\+ 1 == 3");
}

// The pool is large enough to keep every page, so only the check tells the fault: with
// an 8-buffer pool the page would be gone.
TEST_F(CheckTest, APageUsedAfterSevenFurtherPagesTripsThePointerRule) {
  HandFileblock h({{10, false}}, 64);
  PagesOnDisk(h, 8);
  PageRef first;
  ASSERT_EQ(GetPage(h.fb(), 1, 1, first), Status::Ok());
  PageRef other;
  for (int32_t p = 2; p <= 7; ++p) ASSERT_EQ(GetPage(h.fb(), 1, p, other), Status::Ok());
  EXPECT_EQ(first->count, 1);  // six further pages: still valid
  ASSERT_EQ(GetPage(h.fb(), 1, 1, other), Status::Ok());
  for (int32_t p = 2; p <= 8; ++p) ASSERT_EQ(GetPage(h.fb(), 1, p, other), Status::Ok());
  EXPECT_DEATH(static_cast<void>(first->count), "store check failed: .*RecentAndUnchanged");
}

TEST_F(CheckTest, APageUsedAfterItsBufferWasFreedTripsThePointerRule) {
  HandFileblock h({{10, false}}, 64);
  PagesOnDisk(h, 1);
  PageRef page;
  ASSERT_EQ(GetPage(h.fb(), 1, 1, page), Status::Ok());
  DiscardPages(h.fb());
  EXPECT_DEATH(MarkPageChanged(page), "store check failed: .*RecentAndUnchanged");
}

// A page changed in a journaled call without its before-image in the journal must never
// reach the index file.
TEST_F(CheckTest, APageWrittenBeforeTheJournalCanRestoreItTripsTheJournalOrder) {
  HandFileblock h({{10, false}}, 64);
  PagesOnDisk(h, 1);
  h.fb().save_mode = true;
  BeginSaveOperation(h.fb(), 1);
  PageRef page;
  ASSERT_EQ(GetPage(h.fb(), 1, 1, page), Status::Ok());
  page->count = 2;
  MarkPageChanged(page);
  EXPECT_DEATH(static_cast<void>(FlushPages(h.fb(), false)),
               "store check failed: JournalAllowsWrite");
  h.fb().save_state = SaveModeState{};
  h.fb().save_mode = false;
}

}  // namespace
}  // namespace store
