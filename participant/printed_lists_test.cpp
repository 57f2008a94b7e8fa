// Tests of the printed lists' letters and of what a list asks of the printer. The lines
// themselves are tested through the club program's printing (app/printing_test.cpp),
// whose lists these are.
#include "participant/printed_lists.h"

#include <gtest/gtest.h>

#include "participant/club_test_support.h"

namespace participant {
namespace {

using testing::MakeRecord;
using enum testing::Category;
using enum testing::Bow;

// Looks printed lists up by their letters and checks the key number, the first heading line and,
// record by record, the lines to print and whether the printer is tested. The first test walks a
// table of letters, then a set of near misses that must give no list. The second feeds one scored
// and one unscored record to each list's record call. That call keeps a running rank inside the
// list, so a list is looked up afresh where counting must start at 1.
TEST(ListForLetters, NamesEachListOfTheMenusAndNothingElse) {
  struct Case {
    const char* letters;
    int key_number;
    const char* first_heading;
  } cases[] = {
      {"C", kKeyTotalScore, "CADET SCORES"},
      {"LL", kKeyTotalScore, "LADIES LIMITED SCORES"},
      {"lu", kKeyTotalScore, "LADIES UNLIMITED SCORES"},
      {"JL", kKeyTotalScore, "JUNIOR LIMITED SCORES"},
      {"JU", kKeyTotalScore, "JUNIOR UNLIMITED SCORES"},
      {"Jb", kKeyTotalScore, "JUNIOR BAREBOW SCORES"},
      {"ML", kKeyTotalScore, "MENS LIMITED SCORES"},
      {"MU", kKeyTotalScore, "MENS UNLIMITED SCORES"},
      {"MB", kKeyTotalScore, "MENS BAREBOW SCORES"},
      {"MH", kKeyTotalScore, "MENS BOWHUNTER UNLIMITED SCORES"},
      {"AA", kKeyLastName, ""},
      {"AC", kKeyLastName, ""},
      {"AS", kKeyTotalScore, ""},
  };
  // Compared first, so that a list added to ListLetters() without a row here fails the test.
  ASSERT_EQ(std::size(cases), ListLetters().size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto list = ListForLetters(c.letters);
    ASSERT_TRUE(list.has_value()) << c.letters;
    EXPECT_EQ(list->key_number, c.key_number) << c.letters;
    ASSERT_FALSE(list->heading.empty()) << c.letters;
    const std::string first = list->heading[0];
    // Leading spaces are dropped. A line with nothing else in it gives npos, and substr would
    // throw on that, so it starts at 0 instead and keeps the spaces: the rows expecting "" need a
    // truly empty line.
    EXPECT_EQ(first.substr(first.find_first_not_of(' ') == std::string::npos ? 0 : first.find_first_not_of(' ')),
              c.first_heading)
        << c.letters;
  }
  // Near misses: half of a pair, a letter doubled (CC) and a valid pair with one letter more
  // (MLX).
  for (const char* none : {"", "E", "LA", "JA", "MA", "AE", "CC", "R", "L", "A", "MLX", "S"}) {
    EXPECT_FALSE(ListForLetters(none).has_value()) << '"' << none << '"';
  }
}

TEST(ListMaker, RanksCountPrintedLinesAndEachListTestsThePrinterWhereItShould) {
  const ParticipantRecord listed = MakeRecord({"A", "A", kMen, kLimited, {100}, "BRAMBLEWOOD FLETCHERS"});
  const ParticipantRecord unscored = MakeRecord({"B", "B", kMen, kLimited, {}, "ELSEWHERE"});
  struct Case {
    const char* letters;
    std::size_t lines_listed, lines_unscored;
    bool test_listed, test_unscored;
  } cases[] = {
      {"ML", 1, 0, true, false},  // a score list tests after a printed line only
      {"AS", 7, 0, true, true},   // the score sheet after every record
      {"AA", 0, 6, true, true},   // non-member labels after every record
      {"AC", 6, 0, true, false},  // member labels after each label only
  };
  for (const Case& c : cases) {
    auto list = ListForLetters(c.letters).value();
    const ListRecordLines a = list.record(listed);
    const ListRecordLines b = list.record(unscored);
    EXPECT_EQ(a.lines.size(), c.lines_listed) << c.letters;
    EXPECT_EQ(b.lines.size(), c.lines_unscored) << c.letters;
    EXPECT_EQ(a.test_printer, c.test_listed) << c.letters;
    EXPECT_EQ(b.test_printer, c.test_unscored) << c.letters;
  }
  auto men = ListForLetters("ML").value();
  for (int rank = 1; rank <= 10; ++rank) {
    const std::string line = men.record(listed).lines.at(0);
    // The rank fills two columns, so " 9. " and "10. " are both four characters long.
    EXPECT_EQ(line.substr(0, 4), (rank <= 9 ? " " : "") + std::to_string(rank) + ". ");
    // Asked between two listed records on purpose: if it used up a rank, the second printed line
    // would start with 3.
    EXPECT_TRUE(men.record(unscored).lines.empty()) << "a record left out takes no rank";
  }
}

}  // namespace
}  // namespace participant
