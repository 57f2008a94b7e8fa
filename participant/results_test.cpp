// Tests of the ranking of the published results.
#include "participant/results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "participant/club_test_support.h"

namespace participant {
namespace {

using testing::Entrant;
using testing::MakeRecord;
using enum testing::Category;
using enum testing::Bow;

// A table as "Title: place NAME, place NAME, ...".
std::string Shown(const ResultTable& table) {
  std::string text = TableTitle(table) + ":";
  for (const ResultEntry& e : table.entries) text += " " + std::to_string(e.place) + " " + ResultName(e.record) + ",";
  // Drops the comma after the last entry. This relies on the table having one, as RankResults adds
  // no empty table; otherwise the colon would go.
  text.pop_back();
  return text;
}

std::vector<std::string> Ranked(const std::vector<Entrant>& entrants, int* unclassified = nullptr) {
  std::vector<ParticipantRecord> records;
  for (const Entrant& e : entrants) records.push_back(MakeRecord(e));
  // The results hold copies of the records, not references into the vector.
  const Results results = RankResults(records);
  // Only the test of damaged codes asks for this count; the others leave the pointer null.
  if (unclassified != nullptr) *unclassified = results.unclassified;
  std::vector<std::string> shown;
  for (const ResultTable& table : results.tables) shown.push_back(Shown(table));
  return shown;
}

// Where order matters, the entrants are given in another order than the expected one, so a ranking
// that merely kept the input order would fail. In the first row, 400, 400 and 300 give 1, 1 and 3,
// because two totals stand above the last. In the row of SMITHs, AL would come before ANN by first
// name, yet SMITH-JONES, AL stands last: the last name decides first.
TEST(RankResults, PlacesTablesAndWhoIsLeftOut) {
  struct Case {
    const char* what;
    std::vector<Entrant> entrants;
    std::vector<std::string> tables;
  } cases[] = {
      {"ties at the top share place 1 and the next place is 3; equal totals in name order",
       {{"YOUNG", "PETER", kMen, kLimited, {400}},
        {"ADAMS", "JOHN", kMen, kLimited, {400}},
        {"CLARK", "CAL", kMen, kLimited, {300}}},
       {"Men Limited: 1 ADAMS, JOHN, 1 YOUNG, PETER, 3 CLARK, CAL"}},
      {"a tie in the middle: 1, 2, 2, 4",
       {{"A", "A", kJunior, kBarebow, {90}},
        {"D", "D", kJunior, kBarebow, {50}},
        {"C", "C", kJunior, kBarebow, {80}},
        {"B", "B", kJunior, kBarebow, {80}}},
       {"Junior Barebow: 1 A, A, 2 B, B, 2 C, C, 4 D, D"}},
      {"a tie at the end, three deep",
       {{"A", "A", kLadies, kUnlimited, {90}},
        {"Z", "Z", kLadies, kUnlimited, {10}},
        {"Y", "Y", kLadies, kUnlimited, {10}},
        {"X", "X", kLadies, kUnlimited, {10}}},
       {"Ladies Unlimited: 1 A, A, 2 X, X, 2 Y, Y, 2 Z, Z"}},
      {"everybody tied",
       {{"B", "B", kCadet, kLimited, {7}}, {"A", "A", kCadet, kLimited, {7}}},
       {"Cadet Limited: 1 A, A, 1 B, B"}},
      {"totals of 0 are left out, and a table with nobody else is not shown",
       {{"ZERO", "ZED", kMen, kBarebow, {0}},
        {"SCORED", "SAM", kMen, kLimited, {1}},
        {"ZILCH", "ZOE", kMen, kLimited, {0, 0, 0, 0}}},
       {"Men Limited: 1 SCORED, SAM"}},
      {"one participant in a combination, the others empty",
       {{"SOLO", "SUE", kCadet, kBarebow, {50}}},
       {"Cadet Barebow: 1 SOLO, SUE"}},
      {"nobody scored: no table at all", {{"NONE", "NED", kMen, kLimited, {}}}, {}},
      {"the name order is the Last Name index's: last name first, then first name",
       {{"SMITH", "ZOE", kMen, kUnlimited, {100}},
        {"SMITH-JONES", "AL", kMen, kUnlimited, {100}},
        {"SMITH", "ANN", kMen, kUnlimited, {100}}},
       {"Men Unlimited: 1 SMITH, ANN, 1 SMITH, ZOE, 1 SMITH-JONES, AL"}},
  };
  // Compares the whole list of tables, so a table too many fails as surely as a wrong place, and
  // the text in what tells which row it was.
  for (const Case& c : cases) EXPECT_EQ(Ranked(c.entrants), c.tables) << c.what;
}

TEST(RankResults, TablesComeInCategoryOrderThenTheFormsClassOrder) {
  std::vector<Entrant> everybody;
  // Both loops run backwards against the expected order, so the order of the tables can only come
  // from the ranking. Four categories by four classes give sixteen entrants, each alone in a
  // table.
  for (int category : {kMen, kLadies, kJunior, kCadet}) {
    for (int bow : {kUnlimited, kBowhunter, kLimited, kBarebow}) {
      // The two codes in the name keep the entrants apart, and the total of 10 is there because a
      // record without a score would get no table.
      everybody.push_back({"P" + std::to_string(category) + std::to_string(bow), "X", category, bow, {10}});
    }
  }
  std::vector<std::string> titles;
  // Keeps what stands before the colon, which is the title, since no title holds a colon itself.
  for (const std::string& table : Ranked(everybody)) titles.push_back(table.substr(0, table.find(':')));
  const std::vector<std::string> expected = {
      "Cadet Barebow",  "Cadet Limited",  "Cadet Bowhunter",  "Cadet Unlimited",
      "Junior Barebow", "Junior Limited", "Junior Bowhunter", "Junior Unlimited",
      "Ladies Barebow", "Ladies Limited", "Ladies Bowhunter", "Ladies Unlimited",
      "Men Barebow",    "Men Limited",    "Men Bowhunter",    "Men Unlimited",
  };
  EXPECT_EQ(titles, expected) << "all sixteen, the six the printed lists leave out among them";
}

// A damaged record (a code outside the tables, a negative total) must neither crash
// the ranking nor land in a table it does not belong to.
TEST(RankResults, DamagedCodesAreCountedAndNegativeTotalsLeftOut) {
  // Categories 7 and 9 and class 200 have no table. One entrant has both a bad category and no
  // score, to show which test comes first.
  std::vector<Entrant> entrants = {{"GOOD", "GUS", kMen, kLimited, {10}},
                                   {"BADCAT", "B", 7, kLimited, {10}},
                                   {"BADBOW", "B", kMen, 200, {10}},
                                   {"BADCAT", "NOSCORE", 9, kLimited, {}},
                                   {"NEGATIVE", "N", kMen, kLimited, {-5}}};
  int unclassified = 0;
  EXPECT_EQ(Ranked(entrants, &unclassified), std::vector<std::string>{"Men Limited: 1 GOOD, GUS"});
  // BADCAT, B and BADBOW, B make the two. BADCAT, NOSCORE falls out earlier, at the test of the
  // total, and NEGATIVE goes the same way with -5.
  EXPECT_EQ(unclassified, 2) << "only the scored ones are missed";
}

TEST(ResultName, LastCommaFirstInUtf8) {
  ParticipantRecord r;
  r.SetLastName("M\x81LLER");  // code page 437 u-umlaut
  r.SetFirstName("J\x82R\x93ME");
  // One byte in the record becomes two in UTF-8: 81 turns into C3 BC, 82 into C3 A9 and 93 into C3
  // B4.
  EXPECT_EQ(ResultName(r), "M\xC3\xBCLLER, J\xC3\xA9R\xC3\xB4ME");
  // With no last name the first name stands alone, without the comma.
  r.SetLastName("");
  EXPECT_EQ(ResultName(r), "J\xC3\xA9R\xC3\xB4ME");
  // The trailing blank must not reach the published club name.
  r.SetHomeClub("CLUB ");
  EXPECT_EQ(ResultClub(r), "CLUB");
}

}  // namespace
}  // namespace participant
