// Browse as a whole: where the first page comes from, what the call leaves behind, and
// what it reports when there is nothing to show or the record store fails.
#include "browser/browse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browser/browser_test_fixture.h"
#include "console/keys.h"
#include "store/errors.h"

namespace browser::testing {
namespace {

using console::kKeyEsc;

// The sample index runs from N001 to N300 with matching record numbers. A shown row reads as the
// name from the record, the key and the record number, so all three are checked together.
TEST_F(BrowserTest, TheFirstPageStartsAtTheCurrentEntryWithTheCursorOnIt) {
  key_ = NameKey(50);
  ref_ = 50;
  script_.Key(kKeyEsc);
  EXPECT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(ShownNames(), Names(50, 20));
  EXPECT_EQ(Shown(1), "N050|N050|50");  // the row's own record was read for its text
  EXPECT_EQ(Highlighted(), 1);
  EXPECT_EQ(current_row_, 1);
  EXPECT_EQ(command_, 3);
}

TEST_F(BrowserTest, WhereTheFirstPageComesFrom) {
  struct Case {
    const char* what;
    std::string low, high, key;
    RecordRef ref;
    std::int16_t current_row;
    std::vector<std::string> names;
    int cursor;
  };
  // N0505 sorts between N050 and N051, so the page opens on N050. N9 lies above the range N100 to
  // N129: the entry moves to N129, the requested row 5 is dropped, and the last page starts at
  // N110. N013 asked for on row 10 has only three entries before it in its range, so it lands on
  // row 4. In the range ending at N299 the last full page starts at N280, which puts N295 on row
  // 16.
  const Case cases[] = {
      {"an absent entry starts at the one before it", "", "\xFF", "N0505", 0, 0, Names(50, 20), 1},
      {"a key below the range starts at the low key", "N100", "N2", "A", 0, 0, Names(100, 20), 1},
      {"a key above the whole index shows the last page", "", "\xFF", "\xFF", 0, 0, Names(281, 20),
       20},
      {"a key above a range shows its last entry", "N1", "N12", "N9", 0, 5, Names(110, 20), 20},
      {"re-entering with a row puts the entry there", "N010", "N0", "N013", 13, 10, Names(10, 20),
       4},
      {"a current row beyond the window counts as 0", "", "\xFF", "N040", 40, 21, Names(40, 20), 1},
      {"a range smaller than the window fills it from the top", "N25", "N25", "N250", 250, 0,
       Names(250, 10), 1},
      {"the range ending inside the window brings entries in above", "", "N2", "N295", 295, 0,
       Names(280, 20), 16},
      {"the index ending inside the window does the same", "", "\xFF", "N295", 295, 0,
       Names(281, 20), 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    low_ = c.low;
    high_ = c.high;
    key_ = c.key;
    ref_ = c.ref;
    current_row_ = c.current_row;
    // Browse left 3 here when Esc ended the previous case; passed in again, it would be carried
    // out first and quit at once.
    command_ = 0;
    script_.Key(kKeyEsc);
    EXPECT_EQ(Run(), kBrowseCommand);
    EXPECT_EQ(ShownNames(), c.names);
    EXPECT_EQ(Highlighted(), c.cursor);
  }
}

// Re-entering on a row (after a modify, a search or a change of key order) keeps the
// current entry on that row as far as the index allows, and never shows fewer entries
// than the index holds: when it ends inside the window, the entries before come in
// above and the current entry moves down, still the cursor's.
TEST_F(BrowserTest, ReEnteringOnARowShowsTheWindowAsFullAsTheIndexAllows) {
  // The sizes go downwards because each one is reached by deleting the highest entries left from
  // the one before.
  int size = kRecords;
  for (const int n : {60, 21, 3, 1}) {
    while (size > n) Delete(size--);
    for (const int position : {1, (n + 1) / 2, n}) {
      for (const int row : {1, 10, 20}) {
        SCOPED_TRACE("index of " + std::to_string(n) + ", entry " + std::to_string(position) +
                     " on row " + std::to_string(row));
        // The expected top row is the entry's position less the rows above it, held within the
        // index. With 60 entries, entry 30 on row 10 gives top 21 and stays on row 10; entry 60 on
        // row 1 would give 60, is held to 41, and the cursor lands on row 20. With 3 entries the
        // upper bound is 1, so the window starts at the first.
        const int top = std::clamp(position - row + 1, 1, std::max(1, n - kMaxRows + 1));
        key_ = NameKey(position);
        ref_ = position;
        current_row_ = static_cast<std::int16_t>(row);
        command_ = 0;
        console::ClearScreen();
        script_.Key(kKeyEsc);
        ASSERT_EQ(Run(), kBrowseCommand);
        EXPECT_EQ(ShownNames(), Names(top, std::min(n, kMaxRows)));
        EXPECT_EQ(Highlighted(), position - top + 1);
        EXPECT_EQ(current_row_, position - top + 1);
      }
    }
  }
}

// The key G sorts below G3, so the entry moves to the low key and its record number becomes 0.
// Keeping 299 would place it behind 297, the last of the duplicates, instead of before record 3.
// The requested row 6 is dropped as well.
TEST_F(BrowserTest, AKeyBelowARangeOfDuplicatesStartsAtTheRangesFirstEntry) {
  key_number_ = 2;  // G3 holds 3, 10, ..., 297
  low_ = "G3";
  high_ = "G3";
  key_ = "G";
  ref_ = 299;
  current_row_ = 6;
  script_.Key(kKeyEsc);
  EXPECT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(Shown(1), "N003|G3|3");
  EXPECT_EQ(Highlighted(), 1);
}

TEST_F(BrowserTest, TheRowCountIsClampedToFourAndTwenty) {
  struct Case {
    int rows;
    int shown;
  };
  for (const Case c : {Case{25, 20}, Case{2, 4}, Case{7, 7}}) {
    SCOPED_TRACE(c.rows);
    // The 4-row window follows a 20-row one; without clearing, the rows below it would still show
    // the previous case's names.
    console::ClearScreen();
    rows_ = c.rows;
    command_ = 0;
    script_.Key(kKeyEsc);
    EXPECT_EQ(Run(), kBrowseCommand);
    EXPECT_EQ(ShownNames(), Names(1, c.shown));
  }
}

TEST_F(BrowserTest, ARangeWithNothingToShowGivesOneAndPaintsNothing) {
  struct Case {
    const char* what;
    std::string low, high;
    std::int16_t current_row;
    bool filter;
  };
  // Row 0 and a non-zero row take different fills for the first page, so an empty range and an
  // all-refusing filter are each tried with both.
  const Case cases[] = {
      {"a range above every key", "Q", "Q", 0, false},
      {"the same, re-entering on a row", "Q", "Q", 5, false},
      {"a range between two keys", "N0505", "N0505", 3, false},
      {"a filter that accepts nothing", "", "\xFF", 0, true},
      {"the same, re-entering on a row", "", "\xFF", 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    low_ = c.low;
    high_ = c.high;
    current_row_ = c.current_row;
    if (c.filter) {
      SetBrowserFilter([](Fileblock*, int, RecordRef, const std::string&) { return false; });
    } else {
      ClearBrowserFilter();
    }
    // No key is scripted: Browse has to return before it reads one.
    EXPECT_EQ(Run(), kBrowseEmpty);
    // The counters are not reset between cases, so one paint or build in an earlier case would
    // fail the later ones too.
    EXPECT_EQ(paints_, 0);
    EXPECT_EQ(builds_, 0);
  }
  EXPECT_TRUE(script_.Exhausted());
}

TEST_F(BrowserTest, WithoutReadingRowRecordsTheBuilderSeesTheBufferUntouched) {
  // Key and record number still come from the index, so only the name, which is taken from the
  // record, shows as a question mark.
  Settings().read_row_records = false;
  record_.assign(record_.size(), 0xAB);
  script_.Key(kKeyEsc);
  EXPECT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(Shown(1), "?|N001|1");
  // Quitting reads no record either, so the fill pattern survives the whole call.
  EXPECT_EQ(record_, std::vector<std::uint8_t>(kSampleLength, 0xAB));
}

TEST_F(BrowserTest, TheCommandPassedInIsCarriedOutFirst) {
  // The first page is still filled from the current entry; End's command then replaces it before a
  // key is read.
  command_ = 5;  // last
  script_.Key(kKeyEsc);
  EXPECT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(ShownNames(), Names(281, 20));
  EXPECT_EQ(Highlighted(), 20);
}

TEST_F(BrowserTest, TheConsoleAndTheIndexAreLeftAsBrowseFoundThem) {
  console::SetTextAttr(0x1F);
  console::SetCursorShape(console::kHalfBlockShape);
  // Set to false beforehand because Browse switches it on: only then does the final check tell a
  // restored setting from one left on.
  SetAutoReposition(fb_, 1, false);
  bool during = false;
  std::uint16_t shape_during = 0;
  // The callback runs while Browse is waiting for its keys, the one moment when the hidden cursor
  // and the changed setting can be seen.
  script_.Then([&] {
    GetAutoReposition(fb_, 1, during);
    shape_during = console::CursorShape();
  });
  script_.Key(kKeyEsc);
  EXPECT_EQ(Run(), kBrowseCommand);
  EXPECT_TRUE(during);
  EXPECT_EQ(shape_during, console::kCursorHidden);
  bool after = true;
  GetAutoReposition(fb_, 1, after);
  EXPECT_FALSE(after);
  EXPECT_EQ(console::CursorShape(), console::kHalfBlockShape);
  EXPECT_EQ(console::TextAttr(), 0x1F);
}

TEST_F(BrowserTest, ABadFileblockOrKeyNumberIsAStoreFailureNotACrash) {
  // The index number is refused when Browse reads the auto-reposition setting, before the first
  // page is attempted.
  key_number_ = 4;
  EXPECT_EQ(Run(), kBrowseFailed);
  EXPECT_EQ(IsamError, store::kErrBadKeyNumber);
  key_number_ = 1;
  Fileblock* open = fb_;
  fb_ = nullptr;
  EXPECT_EQ(Run(), kBrowseFailed);
  EXPECT_EQ(IsamError, store::kErrBadHandle);
  fb_ = open;
  EXPECT_EQ(paints_, 0);
}

TEST_F(BrowserTest, SharedOperationHooksChangeNothingOnASingleUserFileblock) {
  Settings().read_locking = true;
  int idle_asked = 0;
  Settings().idle_proc = [&](Fileblock*, int) {
    ++idle_asked;
    // Were this procedure asked, its true result would turn into a re-read in place of reading a
    // key. Down moves the cursor to row 2, and PgDn brings N021 to N040 with the cursor still
    // there.
    return true;
  };
  script_.Keys({console::kKeyDown, console::kKeyPgDn, kKeyEsc});
  EXPECT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(ShownNames(), Names(21, 20));
  EXPECT_EQ(Highlighted(), 2);
  EXPECT_EQ(idle_asked, 0);
}

TEST_F(BrowserTest, SectionedRecordsAreReadThroughTheirChainWithTheirLength) {
  sectioned_ = true;
  script_.Keys({console::kKeyDown, console::kKeyEnter});
  EXPECT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(command_, 2);
  EXPECT_EQ(ref_, 2);
  // This length comes from the read made when Enter ends Browse; the next check covers the length
  // the builder was given for a row.
  EXPECT_EQ(record_length_, 34);
  EXPECT_EQ(built_length_, 34);
  EXPECT_EQ(NameOf(record_), "N002");
}

TEST_F(BrowserTest, WaitKeyOrChangeReturnsFalseWhenAKeyComes) {
  // 20000 milliseconds are about 364 clock ticks, so the index is asked roughly four times on the
  // way and must report no change each time.
  script_.Wait(20000).Key('x');
  const std::uint32_t before = console::ClockTicks();
  EXPECT_FALSE(WaitKeyOrChange(fb_, 1));
  EXPECT_GE(console::ClockTicks() - before, 364u);  // it waited the 20 s through
  // The waiting key is only noticed, not taken, so it can still be read afterwards.
  EXPECT_EQ(console::ReadKeyCode(), 'x');
}

using BrowseFaultTest = InMemoryBrowserTest;

TEST_F(BrowseFaultTest, AFailedPageReadGivesTwoWithTheStoresNumber) {
  Reopen();
  // Set after the reopening, so the fault meets the first read that Browse itself causes.
  files().FailRead(1, store::Fault::kIoError);
  EXPECT_EQ(Run(), kBrowseFailed);
  EXPECT_EQ(IsamError, store::kErrOs);
  EXPECT_EQ(paints_, 0);
}

TEST_F(BrowseFaultTest, ALockOnAnIndexStepIsRetriedUpToTheRetryCount) {
  // Only one read fails, so 50 allows a repeat that succeeds, while 1 leaves no second try and the
  // store's number comes back.
  for (const int retries : {50, 1}) {
    SCOPED_TRACE(retries);
    Settings().lock_retry_count = static_cast<std::uint16_t>(retries);
    Reopen();
    files().FailRead(1, store::Fault::kNotReady);  // the first page the window needs
    command_ = 0;
    if (retries > 1) {
      script_.Key(kKeyEsc);
      EXPECT_EQ(Run(), kBrowseCommand);
      EXPECT_EQ(ShownNames(), Names(1, 20));
    } else {
      EXPECT_EQ(Run(), kBrowseFailed);
      EXPECT_EQ(IsamError, store::kErrNotReady);
    }
  }
}

TEST_F(BrowseFaultTest, ARecordFailingDuringAPageChangeEndsWithTwo) {
  // The fault is armed once the first page is up, so it strikes the PgDn and not the opening fill.
  // No Esc follows because Browse ends by itself.
  script_.Then([&] { files().FailRead(1, store::Fault::kIoError); }).Key(console::kKeyPgDn);
  EXPECT_EQ(Run(), kBrowseFailed);
  EXPECT_EQ(IsamError, store::kErrOs);
}

TEST_F(BrowseFaultTest, ALockedRecordShowsAsALockedRowThatSelectingPassesOver) {
  // Row 1 is captured between the re-read and Enter. The lock marks the row itself, so Enter
  // returns to the loop without reading the record, and Esc is needed to end the run.
  std::string row1;
  script_.Then([&] { files().FailRead(1, store::Fault::kNotReady); })
      .Key('+')  // re-read here: the first record read is row 1's
      .Then([&] { row1 = Shown(1); })
      .Key(console::kKeyEnter)
      .Key(kKeyEsc);
  EXPECT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(row1, "** locked **");
  EXPECT_EQ(command_, 3);  // Enter on the locked row did not end Browse
}

}  // namespace
}  // namespace browser::testing
