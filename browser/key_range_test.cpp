// Key ranges and the filter: which keys a range holds, its first and last entries, and
// what Browse shows of a range or through a filter.
#include "browser/key_range.h"

#include <gtest/gtest.h>

#include "browser/browser_test_fixture.h"
#include "console/keys.h"

namespace browser::testing {
namespace {

using namespace console;

// Each bound is compared over its own length: "SMITHSON" is cut to "SMITH" and is in, while
// "SMITI" is above it. A key shorter than the bound is compared whole, so "S" is below "SM" and
// out.
TEST(KeyRangeTest, AKeyIsInTheRangeByItsBeginning) {
  struct Case {
    const char* key;
    const char* low;
    const char* high;
    bool in;
  };
  const Case cases[] = {
      {"SMITH", "", "SMITH", true},      {"SMITHSON", "", "SMITH", true},
      {"SMITH JOHN", "", "SMITH", true}, {"SMITI", "", "SMITH", false},
      {"SMIT", "", "SMITH", true},       {"SM", "SM", "\xFF", true},
      {"SMALL", "SM", "\xFF", true},     {"S", "SM", "\xFF", false},
      {"\xFF\x41", "", "\xFF", true},    {"", "", "\xFF", true},
      {"\xE9T\xE9", "", "Z", false},  // bytes compare unsigned: 0xE9 is above 'Z'
      {"ABC", "ABD", "\xFF", false},     {"ABD", "ABD", "ABD", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InKeyRange(c.key, c.low, c.high), c.in) << c.key << " in " << c.low << ".." << c.high;
  }
}

// Five characters get 25 more; a key of 40 is cut to 30.
TEST(KeyRangeTest, PaddingToTheTopFillsThirtyCharacters) {
  EXPECT_EQ(PadToTop("SMITH"), "SMITH" + std::string(25, '\xFF'));
  EXPECT_EQ(PadToTop(std::string(40, 'A')), std::string(30, 'A'));
}

using RangeEndsTest = BrowserTest;

// "N09" takes in N090 to N099, as the first three characters decide. With even numbers only, the
// last entry moves from 99 to 98, while 50 stays the first.
TEST_F(RangeEndsTest, TheEndsAreTheRangesFirstAndLastEntries) {
  struct Case {
    const char* what;
    int key_number;
    std::string low, high;
    bool even_only;
    int result;
    std::string first_key, last_key;
    RecordRef first, last;
  };
  const Case cases[] = {
      {"the whole index", 1, "", "\xFF", false, 0, "N001", "N300", 1, 300},
      {"a range of names", 1, "N05", "N09", false, 0, "N050", "N099", 50, 99},
      {"keys that begin with the high key", 3, "PE", "PERTH", false, 0, "PERTH", "PERTHSHIRE", 1,
       298},
      {"the first and last accepted entries", 1, "N05", "N09", true, 0, "N050", "N098", 50, 98},
      {"a range between two keys", 1, "N0505", "N0509", false, 1, "", "", 0, 0},
      {"a range above every key", 3, "Q", "\xFF", false, 1, "", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.even_only) {
      SetBrowserFilter(
          [](Fileblock*, int, RecordRef ref, const std::string&) { return ref % 2 == 0; });
    } else {
      // The cases share one fixture, so a filter set by an earlier case would still apply.
      ClearBrowserFilter();
    }
    std::string low = c.low;
    std::string high = c.high;
    RecordRef first = 0;
    RecordRef last = 0;
    ASSERT_EQ(FindRangeEnds(fb_, c.key_number, low, high, first, last), c.result);
    // An empty range leaves no defined ends to compare.
    if (c.result != 0) continue;
    EXPECT_EQ(low, c.first_key);
    EXPECT_EQ(high, c.last_key);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

// StartAt names the entry by both key and ref and gives it a screen row, so that a test can begin
// anywhere in the list.
class RangeBrowseTest : public BrowserTest {
 protected:
  void StartAt(int n, int row) {
    key_ = NameKey(n);
    ref_ = n;
    current_row_ = static_cast<std::int16_t>(row);
    command_ = 0;
  }
};

// The three city names have 60 entries each, and those with equal keys follow one another by
// record number. End shows the last 20 of PERTHSHIRE and PgUp the 20 before them.
TEST_F(RangeBrowseTest, TheWindowHoldsOnlyTheRangesEntriesInKeyOrder) {
  key_number_ = 3;
  low_ = "PE";
  high_ = "PERTH";  // PERTH, PERTH ANDOVER and PERTHSHIRE; not OTTAWA, not PERU
  script_.Keys({kKeyEnd, kKeyPgUp, kKeyEsc});
  ASSERT_EQ(Run(), kBrowseCommand);
  // 180 entries: the page before the last one, PERTHSHIRE by record number.
  for (int i = 1; i <= 20; ++i) {
    // Row 1 is 3 + 5 * 20 = 103 and row 20 is 3 + 5 * 39 = 198.
    const int n = 3 + 5 * (19 + i);
    EXPECT_EQ(Shown(i), NameKey(n) + "|PERTHSHIRE|" + std::to_string(n)) << i;
  }
  // End put the cursor on the last row, and PgUp keeps it there.
  EXPECT_EQ(Highlighted(), 20);
}

// 100 entries are accepted: the first page holds 3 to 60 and the last one 243 to 300. The first
// page is copied before End is pressed, as the screen shows just the last page when Run returns.
TEST_F(RangeBrowseTest, AFilterShowsOnlyTheEntriesItAccepts) {
  SetBrowserFilter([](Fileblock*, int, RecordRef ref, const std::string&) { return ref % 3 == 0; });
  std::vector<std::string> first_page;
  script_.Then([&] { first_page = ShownNames(); });
  script_.Keys({kKeyEnd, kKeyEsc});
  ASSERT_EQ(Run(), kBrowseCommand);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(first_page[static_cast<std::size_t>(i)], NameKey(3 * (i + 1)));
    EXPECT_EQ(ShownName(i + 1), NameKey(3 * (81 + i)));
  }
}

TEST_F(RangeBrowseTest, DownPastTheLastAcceptedEntryShowsTheSamePageAgain) {
  // Every entry after N020 is rejected: Down passes over all of them to the end.
  int asked = 0;
  SetBrowserFilter([&](Fileblock*, int, RecordRef ref, const std::string&) {
    ++asked;
    return ref <= 20;
  });
  // N020 stands on the bottom row, so Down has to look for an entry below the window instead of
  // just moving the cursor.
  StartAt(20, 20);
  int asked_before = 0;
  // Counted from when the first page is up, so the filter calls made to fill it are left out.
  script_.Then([&] { asked_before = asked; });
  script_.Keys({kKeyDown, kKeyEsc});
  ASSERT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(ShownNames(), Names(1, 20));
  EXPECT_EQ(Highlighted(), 20);
  // Down alone asks about N021 to N300, which is 280 entries. Filling the page again asks about
  // more, hence "at least".
  EXPECT_GE(asked - asked_before, 280);
}

// Low and high are the same key, so the range is that key's duplicates and record numbers alone
// give their order. One entry more than the window holds makes End leave out the first, 10.
TEST_F(RangeBrowseTest, ARangeAndAFilterTogether) {
  key_number_ = 2;  // groups: G3 holds 3, 10, 17, ...
  low_ = "G3";
  high_ = "G3";
  SetBrowserFilter([](Fileblock*, int, RecordRef ref, const std::string&) { return ref % 2 == 0; });
  key_ = "G3";
  script_.Keys({kKeyEnd, kKeyEsc});
  ASSERT_EQ(Run(), kBrowseCommand);
  // G3 with even numbers: 10, 24, ..., 290 (21 entries); the last page shows 24..290.
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(ShownName(i), NameKey(10 + 14 * i)) << i;
}

}  // namespace
}  // namespace browser::testing
