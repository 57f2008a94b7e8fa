/*
 * Checks the printed label lists line by line and the label builders on their own. The list tests
 * build the sample club, print into the fixture's printer and pass its lines to ExpectLabels,
 * which uses LabelStart to find where a label should begin. Address lines are compared in full for
 * one label of either list. The last test needs no fileblock and tries edge cases of names and
 * club spelling.
 */
#include "app/printing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/print_test_support.h"

namespace app {
namespace {

using print_testing::Club;
using print_testing::ListsFixture;
using Lines = std::vector<std::string>;

class MailingLabelsTest : public ListsFixture {};

// Where label i (from 0) starts: after the two heading lines, six lines a label and six
// more after every tenth.
std::size_t LabelStart(std::size_t i) { return 2 + 6 * i + 6 * (i / 10); }

// The first lines of the labels, and the gap after the tenth.
void ExpectLabels(const Lines& lines, const Lines& name_lines) {
  const std::size_t count = name_lines.size();
  // Stops here on a wrong length, because the checks below index into the lines. Thirteen labels
  // give 2 + 78 + 6 = 86 lines, fifteen give 98.
  ASSERT_EQ(lines.size(), 2 + 6 * count + 6 * (count / 10));
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(lines[LabelStart(i)], name_lines[i]) << "label " << i;
    EXPECT_EQ(lines[LabelStart(i) + 4], "") << "label " << i;
    EXPECT_EQ(lines[LabelStart(i) + 5], "") << "label " << i;
  }
  for (std::size_t at = LabelStart(10) - 8; at < LabelStart(10); ++at) {
    EXPECT_EQ(lines[at], "") << "gap after the tenth label, line " << at;
  }
  // Leaves out the two heading lines, which are printed once: ten labels of six lines and the gap
  // make 66.
  EXPECT_EQ(LabelStart(10) - 2, 66u) << "a page is 66 lines";
}

TEST_F(MailingLabelsTest, MembersAreTheExactClubNameInNameOrder) {
  Build(Club());
  PrintMemberLabels(fileblock_, printer_);
  const Lines names = {"   BAKER       BEN",
                       "   COLLINS       CARL",
                       "   EVANS       ERIC",
                       "   GREEN       KAREN",
                       "   KING       BARTHOLOMEW-JON",
                       "   LEWIS       LARRY",
                       "   ROBINSON       WILLIAM",
                       "   SCOTT       SAM",
                       "   SMITH       MARY",
                       "   TAYLOR       TIM",
                       "   WASHINGTON-LEE       GEORGE",
                       "   WHITE       NANCY",
                       "   YOUNG       PETER"};
  ExpectLabels(printer_.lines(), names);
  const Lines first(printer_.lines().begin() + 2, printer_.lines().begin() + 8);
  EXPECT_EQ(first, (Lines{"   BAKER       BEN", "   8 WELLINGTON ST", "   KINGSTON",
                          "   ON    K7L3B5", "", ""}));
  EXPECT_FALSE(printer_.is_open());
}

TEST_F(MailingLabelsTest, NonMembersIncludeTheClubNameInOtherCaseAndThoseWithoutScores) {
  Build(Club());
  PrintNonMemberLabels(fileblock_, printer_);
  // ADAMS's club is "Bramblewood Fletchers"; MOORE and ZIMMER have no total.
  const Lines names = {
      "   ADAMS          JOHN",    "   ALLEN          ARTHUR", "   BROWN          LINDA",
      "   CLARK          CHARLES", "   EDWARDS        ED",     "   HALL           HENRY",
      "   HILL           HARRY",   "   JONES          SUSAN",  "   MACDONALD-SMITH ALEXANDER",
      "   MOORE          MIKE",    "   PARKER         PAUL",   "   TURNER         TOM",
      "   WALKER         WAYNE",   "   WRIGHT         WALTER", "   ZIMMER         ZACH"};
  ExpectLabels(printer_.lines(), names);
  const std::size_t tenth = LabelStart(9);
  const Lines moore(printer_.lines().begin() + static_cast<std::ptrdiff_t>(tenth),
                    printer_.lines().begin() + static_cast<std::ptrdiff_t>(tenth + 6));
  EXPECT_EQ(moore, (Lines{"   MOORE          MIKE", "   12 ELGIN ST", "   OTTAWA",
                          "   ON    K1P5K7", "", ""}));
}

TEST(MailingLabelTest, NameLinesOfMembersAndOthers) {
  club::ParticipantRecord r;
  r.SetLastName("ABCDEFGHIJKLMN");  // 14 characters
  r.SetFirstName("ANN");
  // A 14-letter name leaves one blank of the 15-column field; the member form keeps its seven
  // whatever the length.
  EXPECT_EQ(NonMemberLabel(r)[0], "   ABCDEFGHIJKLMN ANN");
  EXPECT_EQ(MemberLabel(r)[0], "   ABCDEFGHIJKLMN       ANN");
  r.SetLastName("");
  // Three margin blanks and a full empty column of 15 put 18 blanks before the first name.
  EXPECT_EQ(NonMemberLabel(r)[0], "                  ANN");
  // What remains is the margin of three and the four blanks between the two fields.
  EXPECT_EQ(NonMemberLabel(r)[3], "       ") << "province and postal code both empty";

  // Only the first spelling counts as a member; other case, a trailing blank, a shortened name and
  // an empty one do not.
  for (const char* club : {"BRAMBLEWOOD FLETCHERS", "Bramblewood Fletchers",
                           "BRAMBLEWOOD FLETCHERS ", "BRAMBLEWOOD", ""}) {
    r.SetHomeClub(club);
    EXPECT_EQ(IsClubMember(r), std::string(club) == "BRAMBLEWOOD FLETCHERS") << '"' << club << '"';
  }
}

}  // namespace
}  // namespace app
