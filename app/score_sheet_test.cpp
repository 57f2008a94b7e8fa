/*
 * Runs the score sheet against a fixture's club and compares the lines the fixture's printer
 * collected. Positions are computed by BlockStart, so one test can check the order of the blocks,
 * the blank lines and the page gaps, and then the first and last block in full. A second test
 * covers a club where nobody has a total.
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

class ScoreSheetTest : public ListsFixture {};

// Where block i (from 0) of the sheet starts: after the two heading lines, seven lines a
// block and three more after every ninth.
std::size_t BlockStart(std::size_t i) { return 2 + 7 * i + 3 * (i / 9); }

TEST_F(ScoreSheetTest, EveryScoredParticipantGetsABlockInTotalOrderNineToAPage) {
  Build(Club());
  PrintScoreSheet(fileblock_, printer_);
  const Lines& lines = printer_.lines();

  // Highest total first, equal totals in entry order; ZIMMER and MOORE (total 0) are
  // left out, every category and class is in.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"PARKER", "PAUL"},
      {"ROBINSON", "WILLIAM"},
      {"SMITH", "MARY"},
      {"MACDONALD-SMITH", "ALEXANDER"},
      {"BROWN", "LINDA"},
      {"EDWARDS", "ED"},
      {"YOUNG", "PETER"},
      {"ADAMS", "JOHN"},
      {"KING", "BARTHOLOMEW-JON"},
      {"WASHINGTON-LEE", "GEORGE"},
      {"CLARK", "CHARLES"},
      {"LEWIS", "LARRY"},
      {"JONES", "SUSAN"},
      {"WALKER", "WAYNE"},
      {"EVANS", "ERIC"},
      {"GREEN", "KAREN"},
      {"HALL", "HENRY"},
      {"ALLEN", "ARTHUR"},
      {"SCOTT", "SAM"},
      {"COLLINS", "CARL"},
      {"WHITE", "NANCY"},
      {"TAYLOR", "TIM"},
      {"BAKER", "BEN"},
      {"HILL", "HARRY"},
      {"TURNER", "TOM"},
      {"WRIGHT", "WALTER"},
  };
  // Two heading lines, 26 blocks and two page gaps: 2 + 182 + 6 = 190. It is an ASSERT because the
  // indexing below would run past the end of a shorter list.
  ASSERT_EQ(lines.size(), 2 + 7 * names.size() + 3 * 2);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t at = BlockStart(i);
    EXPECT_EQ(lines[at], "   " + names[i].first + "       " + names[i].second) << "block " << i;
    EXPECT_EQ(lines[at + 3], "   Score 1  Score2  Score3   Score4  Total") << "block " << i;
    EXPECT_EQ(lines[at + 5], "") << "block " << i;
    EXPECT_EQ(lines[at + 6], "") << "block " << i;
  }
  // The page gaps: two ending blank lines of blocks 9 and 18, then three more.
  for (std::size_t block : {9u, 18u}) {
    for (std::size_t at = BlockStart(block) - 5; at < BlockStart(block); ++at) {
      EXPECT_EQ(lines[at], "") << "gap before block " << block << ", line " << at;
    }
  }
  // The heading lines come once, so they are taken off before the page is measured: 68 - 2 = 66.
  EXPECT_EQ(BlockStart(9) - 2, 66u) << "a page is 66 lines";

  const Lines parker(lines.begin() + 2, lines.begin() + 9);
  EXPECT_EQ(parker, (Lines{"   PARKER       PAUL", "   QUINTE ARCHERS", "   MEN      UNLIMITED",
                           "   Score 1  Score2  Score3   Score4  Total",
                           "   450        450        450        450    1800", "", ""}));
  // Block 26 is not a ninth one, so no page gap follows and the sheet ends with the block itself.
  const Lines wright(lines.end() - 7, lines.end());
  EXPECT_EQ(wright, (Lines{"   WRIGHT       WALTER", "   QUINTE ARCHERS", "   MEN      LIMITED  ",
                           "   Score 1  Score2  Score3   Score4  Total",
                           "   20        25        30        24    99", "", ""}));
  EXPECT_FALSE(printer_.is_open());
}

TEST_F(ScoreSheetTest, NobodyScoredPrintsTheTwoHeadingLinesOnly) {
  // Both totals are 0, so the callback writes nothing and what remains comes from the list frame's
  // two empty headings.
  Build({{"MOORE", "MIKE", print_testing::kCadet, print_testing::kLimited, {0, 0, 0, 0}, ""},
         {"ZIMMER", "ZACH", print_testing::kMen, print_testing::kLimited, {0, 0, 0, 0}, ""}});
  PrintScoreSheet(fileblock_, printer_);
  EXPECT_EQ(printer_.lines(), (Lines{"", ""}));
  EXPECT_EQ(MessageLine(), "Press any key to abort print");
}

}  // namespace
}  // namespace app
