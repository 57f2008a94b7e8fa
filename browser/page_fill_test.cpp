// Page filling when entries vanish between pages: the scrolls fall back to re-reading
// the page around the window's first or last entry.
#include "browser/page_fill.h"

#include <gtest/gtest.h>

#include "browser/browser_test_fixture.h"
#include "console/keys.h"
#include "store/errors.h"
#include "store/index_shape.h"

namespace browser::testing {
namespace {

using namespace console;

TEST_F(BrowserTest, ScrollsPastAnEntryThatVanishedFallBackToTheEntriesAroundIt) {
  struct Case {
    const char* what;
    int start, row, vanished;
    KeyWord key;
    int first, cursor;
  };
  const Case cases[] = {
      {"PgDn after the last entry went", 300, 20, 300, kKeyPgDn, 280, 20},
      {"Down after the last entry went", 300, 20, 300, kKeyDown, 280, 20},
      {"PgUp after the first entry went", 1, 1, 1, kKeyPgUp, 2, 1},
      {"Up after the first entry went", 1, 1, 1, kKeyUp, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    key_ = NameKey(c.start);
    ref_ = c.start;
    current_row_ = static_cast<std::int16_t>(c.row);
    command_ = 0;
    script_.Then([&] { Delete(c.vanished); }).Key(c.key).Key(kKeyEsc);
    ASSERT_EQ(Run(), kBrowseCommand);
    EXPECT_EQ(ShownNames(), Names(c.first, 20));
    EXPECT_EQ(Highlighted(), c.cursor);
    Add(c.vanished);
  }
}

TEST_F(BrowserTest, UpFromAnEntryThatVanishedBringsInTheEntriesBeforeWhereItStood) {
  key_ = NameKey(50);
  ref_ = 50;
  script_.Then([&] { Delete(50); }).Key(kKeyUp).Key(kKeyEsc);
  ASSERT_EQ(Run(), kBrowseCommand);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(ShownName(i), NameKey(39 + i)) << i;
  EXPECT_EQ(Highlighted(), 10);
}

using PageFillFaultTest = InMemoryBrowserTest;

// A failing step while the first page is looked for is a failure of the record store,
// never "nothing to show". The window starts at an entry in the root page that the
// filter rejects, so the filtered steps go down both sides of it, into pages not read
// yet; each read in turn fails once.
TEST_F(PageFillFaultTest, AFailedReadWhileTheFirstPageIsSoughtIsAFailureNotAnEmptyRange) {
  Reopen();  // the pages on disk, as the pool had them
  IndexShape shape;
  IndexMeasure(fb_, 1, shape, true);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ASSERT_GE(shape.depth, 2);
  // The root's first item: on a scale of one place less than the root's subtrees have
  // sub-places (48 each), place 47 is the boundary after the first subtree.
  const auto places = static_cast<uint16_t>((shape.levels[0].items + 1) * 48);
  std::string separator;
  RecordRef separator_ref = 0;
  KeyAtPosition(fb_, 1, 47, static_cast<uint16_t>(places - 1), separator, separator_ref);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  SetBrowserFilter(
      [&](Fileblock*, int, RecordRef ref, const std::string&) { return ref != separator_ref; });
  low_ = separator;  // the entries before it lie outside the range
  script_.Key(console::kKeyEsc);
  int faults = 0;
  for (int k = 1; k < 100; ++k) {
    SCOPED_TRACE(k);
    Reopen();
    key_ = separator;
    ref_ = separator_ref;
    command_ = 0;
    files().FailRead(k, store::Fault::kIoError);
    const std::int16_t result = Run();
    files().ClearFaults();
    if (result == kBrowseCommand) break;
    EXPECT_EQ(result, kBrowseFailed);
    EXPECT_EQ(IsamError, store::kErrOs);
    ++faults;
  }
  EXPECT_GE(faults, 3);  // the root, the page before the entry, the page after it, records
  EXPECT_EQ(ShownName(1), NameKey(separator_ref + 1));
}

}  // namespace
}  // namespace browser::testing
