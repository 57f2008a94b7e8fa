// Page filling when entries vanish between pages: the scrolls fall back to re-reading
// the page around the window's first or last entry.
#include "browser/page_fill.h"

#include <gtest/gtest.h>

#include "browser/browser_test_fixture.h"
#include "console/keys.h"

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

}  // namespace
}  // namespace browser::testing
