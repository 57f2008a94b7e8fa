// The mouse: clicks on the window's rows, on the scroll bar's arrows and track, and
// elsewhere; the bar's drawing and the thumb that follows the cursor's entry.
#include "browser/click.h"

#include <gtest/gtest.h>

#include "browser/browser_test_fixture.h"
#include "console/keys.h"

namespace browser::testing {
namespace {

using namespace console;

// Both match the start values of bar_char and thumb_char, which these tests leave unchanged.
constexpr std::uint8_t kTrack = 0xB0;
constexpr std::uint8_t kThumb = 0xB2;

class ClickTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // Has to follow the base SetUp, whose InitBrowser puts the keyboard reader back.
    EnableBrowserMouse();
  }
  // Key and ref can both come from n because sample record n has RecordRef n. Browse writes to
  // these variables, so a test that runs it repeatedly calls this before each run.
  void StartAt(int n, int row) {
    key_ = NameKey(n);
    ref_ = n;
    current_row_ = static_cast<std::int16_t>(row);
    command_ = 0;
  }
  std::uint8_t BarCell(int row) const {
    return static_cast<std::uint8_t>(script_.RowText(row)[kScreenColumns - 1]);
  }
  // The rows of column 80 that hold the thumb.
  std::vector<int> ThumbRows() const {
    std::vector<int> rows;
    for (int r = 1; r <= kScreenRows; ++r) {
      if (BarCell(r) == kThumb) rows.push_back(r);
    }
    return rows;
  }
  // Where the thumb belongs for an entry: its estimated place on the whole index.
  int ExpectedThumb(const std::string& key, RecordRef ref, int first = 3, int cells = 20) {
    std::uint16_t p = 0;
    EstimateKeyPosition(fb_, key_number_, p, 10000, key, ref);
    EXPECT_TRUE(IsamSuccess);
    // With 20 cells from row 3, p = 4500 gives 3 + 9 = 12. p = 10000 would give 23, one past the
    // track, so the result is held at 22.
    return std::min(first + p * cells / 10000, first + cells - 1);
  }
};

TEST_F(ClickTest, TheBarIsDrawnBesideTheWindowAndItsThumbFollowsTheCursor) {
  rows_ = 25;  // clamped to 20: the bar is as long as the window, not the argument
  std::vector<int> thumb_at_start;
  // Queued ahead of End, so the thumb is read while the cursor is still on N001.
  script_.Then([&] { thumb_at_start = ThumbRows(); });
  script_.Key(kKeyEnd).Key(kKeyEsc);
  ASSERT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(BarCell(1), ' ');
  // The window covers rows 3 to 22, which puts the arrows just outside it, on rows 2 and 23.
  EXPECT_EQ(BarCell(2), 0x18);
  EXPECT_EQ(BarCell(23), 0x19);
  EXPECT_EQ(BarCell(24), ' ');
  EXPECT_EQ(script_.RowAttrs(12)[79], 0x07);
  EXPECT_EQ(thumb_at_start, std::vector<int>{ExpectedThumb("N001", 1)});
  EXPECT_EQ(ThumbRows(), std::vector<int>{ExpectedThumb("N300", 300)});
  for (int r = 3; r <= 22; ++r) {
    if (r != ThumbRows()[0]) {
      EXPECT_EQ(BarCell(r), kTrack) << r;
    }
  }
}

// A window on rows 1 to 20 has no row above it for the up arrow. The arrow takes row 1, the track
// keeps the 19 cells of rows 2 to 20, and the down arrow stays just below the window.
TEST_F(ClickTest, BesideAWindowAtTheTopTheTrackIsOneCellShorter) {
  first_row_ = 1;
  script_.Click(80, 21).Key(kKeyEsc);  // the down arrow
  ASSERT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(BarCell(1), 0x18);
  for (int r = 2; r <= 20; ++r) EXPECT_TRUE(BarCell(r) == kTrack || BarCell(r) == kThumb) << r;
  EXPECT_EQ(BarCell(21), 0x19);
  EXPECT_EQ(BarCell(22), ' ');
  EXPECT_EQ(Highlighted(), 2);
}

// The range's first and last entries must reach the two ends of the track, although on the whole
// index of 300 they lie roughly one and two thirds of the way along.
TEST_F(ClickTest, ThumbPlacesAreRelativeToTheKeyRange) {
  low_ = "N1";
  high_ = "N1";  // N100..N199
  // The places must not depend on whether the range's ends are kept for the whole Browse.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Settings().keep_range_ends = keep;
    StartAt(100, 1);
    std::vector<int> at_start;
    script_.Then([&] { at_start = ThumbRows(); }).Key(kKeyEnd).Key(kKeyEsc);
    ASSERT_EQ(Run(), kBrowseCommand);
    EXPECT_EQ(at_start, std::vector<int>{3});
    EXPECT_EQ(ThumbRows(), std::vector<int>{22});
  }
}

TEST_F(ClickTest, ClicksOnTheWindowAndTheArrows) {
  struct Case {
    const char* what;
    bool arrows_page;
    int column, row;
    std::uint8_t buttons;
    int first, cursor;
  };
  // The window starts with N050 on row 5 (screen row 7): N046..N065.
  const Case cases[] = {
      {"another row gets the cursor", false, 30, 12, kButtonLeft, 46, 10},
      {"the up arrow moves a line up", false, 80, 2, kButtonLeft, 46, 4},
      {"the down arrow a line down", false, 80, 23, kButtonLeft, 46, 6},
      {"with arrows paging, up pages", true, 80, 2, kButtonLeft, 26, 5},
      {"and down pages", true, 80, 23, kButtonLeft, 66, 5},
      {"the track's first cell goes to the first entry", false, 80, 3, kButtonLeft, 1, 1},
      {"its last cell to the last", false, 80, 22, kButtonLeft, 281, 20},
      {"a click beside the window does nothing", false, 30, 1, kButtonLeft, 46, 5},
      {"the middle button does nothing", false, 30, 12, kButtonCentre, 46, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings().arrows_page = c.arrows_page;
    // The previous case left its own entry and cursor row behind, so each one starts over from
    // N050.
    StartAt(50, 5);
    script_.Click(c.column, c.row, c.buttons).Key(kKeyEsc);
    ASSERT_EQ(Run(), kBrowseCommand);
    // Command 3 comes from the Escape that ends each case, not from the click under test.
    EXPECT_EQ(command_, 3);
    EXPECT_EQ(ShownNames(), Names(c.first, 20));
    EXPECT_EQ(Highlighted(), c.cursor);
  }
}

TEST_F(ClickTest, AClickOnTheCursorRowSelectsAndOnAnEmptyRowDoesNothing) {
  low_ = "N25";
  high_ = "N25";  // ten entries
  // N250..N259 fill window rows 1 to 10, which puts N253 on row 4. Screen row 15 is window row 13
  // and therefore empty.
  StartAt(253, 4);
  script_.Click(10, 3 + 12).Click(10, 3 + 3).Click(10, 3 + 3);
  ASSERT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(command_, 2);
  EXPECT_EQ(ref_, 253);
  EXPECT_EQ(key_, "N253");
  EXPECT_EQ(NameOf(record_), "N253");
  EXPECT_TRUE(script_.Exhausted());
}

TEST_F(ClickTest, TheRightButtonQuitsAndBothButtonsAskForHelp) {
  int helped = 0;
  Settings().help_proc = [&](std::uint8_t, Fileblock*, std::uint16_t) { ++helped; };
  // Both clicks hit a filled row of the window, so the buttons and not the cell must decide the
  // outcome.
  script_.Click(40, 10, kButtonLeft | kButtonRight).Click(40, 10, kButtonRight);
  ASSERT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(command_, 3);
  EXPECT_EQ(helped, 1);
}

TEST_F(ClickTest, AClickOnTheTrackJumpsToTheEntryAtItsPlace) {
  std::string key;
  RecordRef ref = 0;
  // Place 4500 of 10000 belongs to cell 9 counted from 0, the same cell as the click below on row
  // 12, since 12 - 3 = 9.
  KeyAtPosition(fb_, 1, 10000 * 9 / 20, 10000, key, ref);  // the tenth cell of twenty
  ASSERT_TRUE(IsamSuccess);
  StartAt(1, 1);
  script_.Click(80, 12).Key(kKeyEsc);
  ASSERT_EQ(Run(), kBrowseCommand);
  // Asserted first because the next check takes row 1 to be the cursor's entry.
  ASSERT_EQ(Highlighted(), 1);
  EXPECT_EQ(ShownName(1), key);
  EXPECT_EQ(ThumbRows(), std::vector<int>{ExpectedThumb(key, ref)});
}

TEST_F(ClickTest, AJumpThatLandsBeyondTheRangeShowsTheRangesLastEntry) {
  key_number_ = 3;  // cities: OTTAWA, PERTH, PERTH ANDOVER, PERTHSHIRE, PERU
  low_ = "PE";
  // The high bound also takes in longer keys that begin with it, so only PERU lies above the
  // range.
  high_ = "PERTH";
  Settings().relative_thumb = false;  // places on the whole index
  int cell = 0;
  // Cells 0 and 19 are left out because they go to the first and last entries without an estimate.
  for (int k = 1; k < 19 && cell == 0; ++k) {
    std::string key;
    RecordRef ref = 0;
    KeyAtPosition(fb_, 3, static_cast<std::uint16_t>(10000 * k / 20), 10000, key, ref);
    if (key.rfind("PERU", 0) == 0) cell = k;
  }
  ASSERT_NE(cell, 0) << "no track cell estimates an entry beyond the range";
  key_ = "PERTH";
  script_.Click(80, 3 + cell).Key(kKeyEsc);
  ASSERT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(Highlighted(), 20);
  // PERTHSHIRE belongs to records with n mod 5 = 3, and 298 is the highest of these up to 300.
  EXPECT_EQ(Shown(20), "N298|PERTHSHIRE|298");  // the last PERTHSHIRE
}

TEST_F(ClickTest, ClicksTheBrowserDoesNotTakeGoToTheClickProcedure) {
  std::vector<std::pair<int, int>> seen;
  Settings().click_proc = [&](int column, int row, std::uint8_t& command) {
    seen.emplace_back(column, row);
    // Only the click on row 25 sets a command. The first two stay unanswered, so Browse has to go
    // on reading input after them.
    if (row == 25) command = 30;
  };
  // These cells lie above the window, on the bar's column below its down arrow, and below the
  // window.
  script_.Click(30, 1).Click(80, 24).Click(10, 25);
  ASSERT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(command_, 30);
  EXPECT_EQ(ref_, 1);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{30, 1}, {80, 24}, {10, 25}}));
}

// A notch of the wheel scrolls the window three entries, the cursor staying on its
// screen row; where the range ends the cursor moves on instead, to its first or last
// entry, so that turning the wheel on reaches it.
TEST_F(ClickTest, TheWheelScrollsTheListThreeEntriesANotch) {
  struct Case {
    const char* what;
    int start, row;  // the entry the window starts around, on the row
    bool up;
    int notches;
    int first, cursor;  // afterwards
  } cases[] = {
      {"down", 50, 5, false, 1, 49, 5},          {"up", 50, 5, true, 1, 43, 5},
      {"down twice", 50, 5, false, 2, 52, 5},    {"up at the start", 1, 1, true, 1, 1, 1},
      {"up near the start", 5, 5, true, 1, 1, 2}, {"down at the end", 300, 20, false, 1, 281, 20},
      {"down near the end", 298, 18, false, 1, 281, 20},
      {"one entry left to scroll in", 280, 1, false, 1, 281, 3},
  };
  for (const bool keep : {false, true}) {
    Settings().keep_range_ends = keep;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (keep ? ", range ends kept" : ""));
      StartAt(c.start, c.row);
      for (int i = 0; i < c.notches; ++i) script_.Wheel(30, 10, c.up);
      script_.Key(kKeyEsc);
      ASSERT_EQ(Run(), kBrowseCommand);
      EXPECT_EQ(ShownNames(), Names(c.first, 20));
      EXPECT_EQ(Highlighted(), c.cursor);
    }
  }
}

// The thumb follows the pointer while the button pressed on it is held (the terminal
// reports the moves), and the window with it: to the entry at each track cell's place,
// the first and last cells to the range's ends. A press anywhere else is a click.
TEST_F(ClickTest, TheThumbDraggedAlongTheTrackTakesTheListAlong) {
  std::string key;
  RecordRef ref = 0;
  KeyAtPosition(fb_, 1, 10000 * 9 / 20, 10000, key, ref);  // the tenth cell of twenty
  ASSERT_TRUE(IsamSuccess);
  StartAt(1, 1);
  std::vector<std::string> midway;
  std::vector<int> thumb_midway;
  script_.Press(80, 3, kButtonLeft).Move(80, 12).Then([&] {
    midway = ShownNames();
    thumb_midway = ThumbRows();
  });
  script_.Move(75, 24).Release(75, 24);  // drifted off the bar and below the track: its last cell
  script_.Key(kKeyEsc);
  ASSERT_EQ(Run(), kBrowseCommand);
  ASSERT_FALSE(midway.empty());
  EXPECT_EQ(midway[0], key) << "the tenth cell's entry, on the cursor row";
  EXPECT_EQ(thumb_midway, std::vector<int>{12}) << "the thumb under the pointer";
  EXPECT_EQ(ShownNames(), Names(281, 20));
  EXPECT_EQ(Highlighted(), 20);
  EXPECT_EQ(ThumbRows(), std::vector<int>{22});

  // Not on the thumb: the press's cell is clicked, the moves do nothing.
  StartAt(50, 5);
  script_.Press(30, 3 + 7, kButtonLeft).Move(30, 3 + 9).Move(80, 3 + 15).Release(80, 3 + 15).Key(kKeyEsc);
  ASSERT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(ShownNames(), Names(46, 20));
  EXPECT_EQ(Highlighted(), 8);
}

TEST_F(ClickTest, ThePointerAndTheReleaseOptionAreRestored) {
  // Tried with the pointer shown and hidden, since Browse must bring back the state it found and
  // not a fixed one.
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    if (shown) {
      console::ShowPointer();
    } else {
      console::HidePointer();
    }
    // The opposite of what Browse sets while it runs, so a missing restore would show.
    console::SetWaitForRelease(false);
    bool release_during = false;
    bool pointer_during = false;
    command_ = 0;
    script_.Then([&] {
      release_during = console::WaitForRelease();
      pointer_during = console::PointerShown();
    });
    script_.Key(kKeyEsc);
    ASSERT_EQ(Run(), kBrowseCommand);
    EXPECT_TRUE(release_during);
    EXPECT_TRUE(pointer_during);
    EXPECT_FALSE(console::WaitForRelease());
    EXPECT_EQ(console::PointerShown(), shown);
  }
}

}  // namespace
}  // namespace browser::testing
