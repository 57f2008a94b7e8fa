// Tests of the main list's rows: their columns, the locked row, painting and its cache.
#include "app/browser_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_test_support.h"
#include "app/colours.h"
#include "console/scripted_console.h"
#include "text/text_fit.h"

namespace app {
namespace {

using testing::Entrant;
using testing::MakeRecord;

// The row cache outlives each test while script_ is new for each, so the constructor resets the
// cache; entries left by an earlier test could make the painter skip a row this screen has never
// shown.
class BrowserRowsTest : public ::testing::Test {
 protected:
  BrowserRowsTest() {
    SetColours(kColourTextSet);
    ResetRowCache();
  }
  // Sets ref before building, because BuildBrowserRow decides by it whether to read the record at
  // all. Each call overwrites record_.
  browser::BrowserRow Row(const Entrant& e, RecordRef ref) {
    record_ = MakeRecord(e);
    browser::BrowserRow row;
    row.ref = ref;
    BuildBrowserRow(row, 1, record_.Bytes(), participant::kParticipantSize);
    return row;
  }
  std::string Cells(int row, int from, int count) const { return testing::Cells(script_, row, from, count); }

  console::ScriptedConsole script_;
  participant::ParticipantRecord record_;
};

TEST_F(BrowserRowsTest, RowTextPutsEveryFieldInItsColumns) {
  // The total is the sum of the four scores: 100 + 7 + 500 + 0 = 607.
  const std::string text = BrowserRowText(
      MakeRecord({"SMITH", "JOHN", 0, 2, {100, 7, 500, 0}, "RIDEAU BOWMEN"}));
  ASSERT_EQ(text.size(), kRowTextLength);
  EXPECT_EQ(text,
            "SMITH, JOHN         BOWHUNTER    100       7     500         0       607      "
            "RIDEAU BOWMEN             ");
}

TEST_F(BrowserRowsTest, NamesAreTrimmedJoinedAndCutTo19Characters) {
  struct Case {
    const char* last;
    const char* first;
    const char* shown;  // the first 20 characters of the row
  } cases[] = {
      {"LEE   ", "AL  ", "LEE, AL             "},
      {"FITZGERALDSON", "ALEXANDRA", "FITZGERALDSON, ALEX "},
      {"", "", ",                   "},
  };
  for (const Case& c : cases) {
    participant::ParticipantRecord r;
    r.SetLastName(c.last);
    r.SetFirstName(c.first);
    EXPECT_EQ(BrowserRowText(r).substr(0, 20), c.shown) << c.last;
  }
}

TEST_F(BrowserRowsTest, ALockedRowShowsStarsInsteadOfTheRecord) {
  const browser::BrowserRow row = Row({"SMITH", "JOHN"}, browser::LockedRef);
  ASSERT_EQ(row.text.size(), browser::kMaxRowText);
  EXPECT_EQ(row.text.substr(0, 12), "**   **   **");
  // 120 is a multiple of the pattern's 5 characters, so the pattern starts afresh here and the cut
  // at 128 leaves one whole pattern and three characters of the next.
  EXPECT_EQ(row.text.substr(120), "**   ** ");
  // The same names under an ordinary ref show the record: the ref alone makes a row count as
  // locked.
  EXPECT_EQ(Row({"SMITH", "JOHN"}, 3).text.substr(0, 11), "SMITH, JOHN");
}

TEST_F(BrowserRowsTest, PaintingShowsTheRowAndForRowOneTheHeadingFromTheOffset) {
  browser::BrowserRow first = Row({"ADAMS", "MARY", 0, 1, {5}, "QUINTE"}, 1);
  browser::BrowserRow second = Row({"SMITH", "JOHN"}, 2);
  std::uint16_t offset = 0;
  PaintBrowserRow(first, 1, 1, 4, false, offset);
  PaintBrowserRow(second, 1, 2, 4, true, offset);
  EXPECT_EQ(Cells(3, 2, 78), std::string(kBrowserHeading.substr(0, 78)));
  EXPECT_EQ(Cells(4, 2, 20), "ADAMS, MARY         ");
  EXPECT_EQ(Cells(5, 2, 11), "SMITH, JOHN");
  // Columns 1 and 80 keep attribute 07, since the painter writes just the 78 columns between them:
  // 1 + 78 + 1 = 80.
  EXPECT_EQ(script_.AttrRuns(3), "07*1 4F*78 07*1");
  EXPECT_EQ(script_.AttrRuns(4), "07*1 6B*78 07*1");
  EXPECT_EQ(script_.AttrRuns(5), "07*1 1E*78 07*1");

  // Far right: the offset stops where the row's last character reaches the list's
  // last column, so the whole home club can be seen; the heading moves with the row.
  offset = 32767;
  // The row was painted at offset 0, so the limited offset 26 differs from the cached one and the
  // row is painted again.
  PaintBrowserRow(first, 1, 1, 4, false, offset);
  EXPECT_EQ(offset, 26);
  EXPECT_EQ(Cells(3, 2, 78), text::PadOrTruncate(kBrowserHeading.substr(26), 78));
  // The class field starts at index 20 of the text, so index 26 is its seventh character, now in
  // the list's first column.
  EXPECT_EQ(Cells(4, 2, 3), "D  ");
  // The club starts at index 78; 78 - 26 = 52 places right of column 2 is column 54, and its 26
  // characters end in column 79.
  EXPECT_EQ(Cells(4, 54, 26), text::PadOrTruncate("QUINTE", 26));
}

TEST_F(BrowserRowsTest, EveryHeadingStandsOverItsColumnAndFarRightShowsTheWholeClub) {
  const std::string text =
      BrowserRowText(MakeRecord({"SMITH", "JOHN", 0, 2, {100, 7, 500, 0}, "BRAMBLEWOOD FLETCHERS ARCH"}));
  EXPECT_EQ(kBrowserHeading.find("Name"), 0u);
  EXPECT_EQ(kBrowserHeading.find("Class"), text.find("BOWHUNTER"));
  // The total is right-aligned in 5 characters, so the search takes in its two leading blanks: the
  // heading stands over the start of the field, not over the first digit.
  EXPECT_EQ(kBrowserHeading.find("Total"), text.find("  607"));
  EXPECT_EQ(kBrowserHeading.find("Home Club"), kHomeClubColumn);
  EXPECT_EQ(text.substr(kHomeClubColumn), "BRAMBLEWOOD FLETCHERS ARCH") << "26 characters of club";

  browser::BrowserRow row = Row({"SMITH", "JOHN", 0, 2, {}, "BRAMBLEWOOD FLETCHERS ARCH"}, 1);
  std::uint16_t offset = 32767;
  PaintBrowserRow(row, 1, 1, 4, false, offset);
  EXPECT_EQ(Cells(4, 54, 26), "BRAMBLEWOOD FLETCHERS ARCH") << "its last letter in column 79";
  EXPECT_EQ(Cells(3, 54, 9), "Home Club");
}

TEST_F(BrowserRowsTest, ARowAlreadyShownAsItShouldBeIsNotPaintedAgain) {
  browser::BrowserRow row = Row({"SMITH", "JOHN"}, 7);
  std::uint16_t offset = 0;
  // The mark goes straight to the console, past the cache. If it survives, the painter returned
  // early; if it is gone, the row was painted. Window row 3 with first row 4 is screen row 6.
  const auto paint = [&](bool highlighted) {
    console::PutText("xxxxx", 6, 2, 0x07);  // a mark that a paint covers
    PaintBrowserRow(row, 1, 3, 4, highlighted, offset);
    return Cells(6, 2, 5);
  };
  EXPECT_EQ(paint(false), "SMITH");
  EXPECT_EQ(paint(false), "xxxxx") << "same record, offset and highlight";
  EXPECT_EQ(paint(true), "SMITH") << "highlight changed";
  offset = 1;
  EXPECT_EQ(paint(true), "MITH,") << "offset changed";
  row.ref = 8;
  // Just the ref was changed, not the text, so the same letters appear; the missing mark is what
  // proves the repaint.
  EXPECT_EQ(paint(true), "MITH,") << "another record";
  EXPECT_EQ(paint(true), "xxxxx");
  ResetRowCache();
  EXPECT_EQ(paint(true), "MITH,") << "after the cache was reset";
  // An empty row is painted blank, and only once.
  browser::BrowserRow empty;
  // The offset is still 1, past the end of an empty text, so this also covers the limit on the
  // start in Visible. Window row 4 is screen row 7.
  PaintBrowserRow(empty, 1, 4, 4, false, offset);
  EXPECT_EQ(Cells(7, 2, 78), std::string(78, ' '));
}

}  // namespace
}  // namespace app
