/*
 * Checks the printed score lists line by line against a printer that keeps its lines in memory.
 * The fixture builds a club from a table of entrants, a list is printed from it, and the result is
 * compared with a heading block joined to literal rows. One test goes through the longest list in
 * detail, another through the other menu entries, and the last checks the line layout without any
 * club files.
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

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The column titles are spelled out instead of taken from kScoreColumns, so an accidental change
// to that constant fails the tests.
Lines Heading(int indent, const std::string& heading) {
  return {Blanks(indent) + heading,
          "",
          "",
          "First Name      Last Name          Score1 Score2 Score3 Score4 Total Score",
          "",
          ""};
}

// The first list is taken by value, so appending does not alter the caller's lines.
Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ScoreListTest : public ListsFixture {};

// The last two rows also show that totals are ordered as numbers: 99 comes after 1150, where a
// descending text order would put it first.
TEST_F(ScoreListTest, MenLimitedAreRankedByTotalWithEqualTotalsInEntryOrder) {
  Build(Club());
  PrintScoreList(fileblock_, printer_, "MEN   ", "MENS LIMITED SCORES", 30, "LIMITED  ");
  // YOUNG and ADAMS share 1500 and get ranks 3 and 4 in the order they were entered;
  // ZIMMER (total 0) and the men of other classes are left out.
  const Lines ranked = {
      " 1. WILLIAM         ROBINSON         450   440   430   420      1740",
      " 2. ALEXANDER       MACDONALD-SMITH   400   410   420   430      1660",
      " 3. PETER           YOUNG            375   375   375   375      1500",
      " 4. JOHN            ADAMS            370   380   370   380      1500",
      " 5. BARTHOLOMEW-JON KING             360   370   350   370      1450",
      " 6. GEORGE          WASHINGTON-LEE   350   350   350   350      1400",
      " 7. CHARLES         CLARK            340   330   340   340      1350",
      " 8. LARRY           LEWIS            325   325   325   325      1300",
      " 9. WAYNE           WALKER           310   310   315   315      1250",
      "10. HENRY           HALL             300   300   300   300      1200",
      "11. ARTHUR          ALLEN            290   290   290   280      1150",
      "12. WALTER          WRIGHT            20    25    30    24      99",
  };
  EXPECT_EQ(printer_.lines(), Concat(Heading(30, "MENS LIMITED SCORES"), ranked));
  EXPECT_FALSE(printer_.is_open());
  // The whole list goes out in one opening of the printer, which is closed again by the end.
  EXPECT_EQ(printer_.opens(), 1);
  EXPECT_EQ(MessageLine(), "Press any key to abort print") << "no notice after a good list";
  // Offset 47 counts from 0, so this looks at screen columns 48 to 53.
  EXPECT_EQ(script_.RowText(1).substr(47, 6), " List ");
}

TEST_F(ScoreListTest, EachListTakesExactlyItsCategoryAndClass) {
  Build(Club());
  // In the menu's order. LADIES BOWHUNTER (GREEN) and BAREBOW (WHITE) and the cadets
  // of other classes than LIMITED (BAKER, HILL) are in none of them.
  const Lines bodies[] = {
      {" 1. TIM             TAYLOR           200   200   200   200      800"},
      {" 1. MARY            SMITH            430   430   430   430      1720",
       " 2. SUSAN           JONES            325   325   325   325      1300"},
      {" 1. LINDA           BROWN            400   400   400   400      1600"},
      {" 1. SAM             SCOTT            275   275   275   275      1100"},
      {" 1. ERIC            EVANS            310   310   315   315      1250"},
      {" 1. TOM             TURNER           150   150   150   150      600"},
      {},  // men limited: the test above
      {" 1. PAUL            PARKER           450   450   450   450      1800"},
      {" 1. CARL            COLLINS          250   250   250   250      1000"},
      {" 1. ED              EDWARDS          390   390   390   380      1550"},
  };
  for (std::size_t i = 0; i < kScoreLists.size(); ++i) {
    const ScoreListChoice& choice = kScoreLists[i];
    // Recomputes the centring from the heading: "LADIES LIMITED SCORES" has 21 characters, and (80
    // - 21) / 2 rounds down to 29.
    EXPECT_EQ(choice.indent, (80 - static_cast<int>(choice.heading.size())) / 2) << choice.heading;
    // The empty body at this index is only a placeholder; comparing it would fail, as that list
    // has twelve rows.
    if (i == 6) continue;
    // A new printer for each list keeps the lines of earlier lists out of the comparison.
    MemoryPrinter printer;
    PrintScoreList(fileblock_, printer, choice);
    EXPECT_EQ(printer.lines(),
              Concat(Heading(choice.indent, std::string(choice.heading)), bodies[i]))
        << choice.heading;
  }
}

// The two entrants fall out for different reasons: MOORE is in the right category and class but
// has no total, while WHITE has scores but shoots in another class.
TEST_F(ScoreListTest, AListWithNobodyScoredPrintsOnlyItsSixHeadingLines) {
  Build({{"MOORE", "MIKE", print_testing::kCadet, print_testing::kLimited, {0, 0, 0, 0}, ""},
         {"WHITE", "NANCY", print_testing::kLadies, print_testing::kBarebow, {9, 9, 9, 9}, ""}});
  // Both lists go to the same printer, so the expected text is the two heading blocks one after
  // the other.
  PrintScoreList(fileblock_, printer_, kScoreLists[0]);  // cadets: MOORE has no total
  PrintScoreList(fileblock_, printer_, kScoreLists[1]);  // ladies limited: nobody
  EXPECT_EQ(printer_.lines(),
            Concat(Heading(34, "CADET SCORES"), Heading(29, "LADIES LIMITED SCORES")));
  EXPECT_EQ(MessageLine(), "Press any key to abort print") << "no notice";
}

// Rank 100 pushes the rest of its line one column to the right, since only one-digit ranks are
// padded. With empty names the blanks alone fill both name columns.
TEST(ScoreListLineTest, RankAndNameColumns) {
  struct Case {
    int rank;
    const char* first;
    const char* last;
    const char* line;
  } cases[] = {
      {9, "AL", "BO", " 9. AL              BO                 1     2     3     4      10"},
      {10, "AL", "BO", "10. AL              BO                 1     2     3     4      10"},
      {100, "AL", "BO", "100. AL              BO                 1     2     3     4      10"},
      // 15 characters are followed by one blank; 14 as well: the column is 15 wide.
      {1, "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO",
       " 1. ABCDEFGHIJKLMNO ABCDEFGHIJKLMNO     1     2     3     4      10"},
      {1, "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN",
       " 1. ABCDEFGHIJKLMN  ABCDEFGHIJKLMN     1     2     3     4      10"},
      {1, "", "", " 1.                                    1     2     3     4      10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScoreListLine(c.rank, c.first, c.last, {1, 2, 3, 4}, 10), c.line)
        << c.rank << " " << c.first;
  }
}

}  // namespace
}  // namespace app
