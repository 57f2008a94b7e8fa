/*
 * Checks matching by example at two levels, first the prefix comparison alone and then whole
 * records. The record tests set one fully filled record against examples that agree with it in
 * category and class and differ only in what a case fills in, so a failure points to a single
 * field. Every case goes through both the search and the filter with a separate expectation for
 * each, since home club counts only in the filter.
 */
#include "app/lookup_commands.h"

#include <gtest/gtest.h>

#include <functional>

namespace app {
namespace {

// The pattern must stand at the beginning, so "MI" is not found inside "SMITH", and a pattern
// longer than the text fails even if the text runs out without a difference.
TEST(StartsWithIgnoringCase, ComparesTheBeginningInEitherCase) {
  struct Case {
    const char* pattern;
    const char* text;
    bool result;
  } cases[] = {
      {"", "", true},           {"", "SMITH", true},         {"SM", "SMITH", true},
      {"sm", "SMITH", true},    {"Sm", "smith", true},       {"SMITH", "SMITH", true},
      {"SMITHS", "SMITH", false}, {"MI", "SMITH", false},    {"S", "", false},
      {"\x82", "\x90TE", true},   // é against É
      {"\x8A", "EVE", true},      // è has no capital of its own in code page 437: E
      {"1-", "1-2", true},        {"AB ", "AB", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWithIgnoringCase(c.pattern, c.text), c.result) << c.pattern << " / " << c.text;
  }
}

// The status is not set because a new record already counts as live; the search cases that expect
// a match depend on that.
club::ParticipantRecord Sample() {
  club::ParticipantRecord r;
  r.SetLastName("SMITH");
  r.SetFirstName("JOHN");
  r.SetAddress("12 MAIN ST.");
  r.SetCity("KINGSTON");
  r.SetProvince("ON");
  r.SetPostalCode("K7L-3N6");
  r.SetTelephone("613-555-1234");
  r.SetHomeClub("RIDEAU BOWMEN");
  r.SetCompany("ACME");
  r.SetCategory(3);  // MEN
  r.SetClass(2);     // BOWHUNTER
  r.SetSponsored(true);
  r.SetScore(1, 120);
  r.SetTotalScore(120);
  return r;
}

// An example of MEN / BOWHUNTER (an example always names a category and a class).
club::ParticipantRecord Example(const std::function<void(club::ParticipantRecord&)>& fill) {
  club::ParticipantRecord e;
  e.SetCategory(3);
  e.SetClass(2);
  // A case with nullptr arrives as an empty std::function, and calling that would throw. The fill
  // runs last so that a case can replace the category or class set above.
  if (fill) fill(e);
  return e;
}

TEST(ParticipantMatch, EachComparedFieldMustBeginWithItsPattern) {
  struct Case {
    const char* what;
    std::function<void(club::ParticipantRecord&)> fill;
    bool search;
    bool filter;
  } cases[] = {
      {"only the choices", nullptr, true, true},
      {"last name in lower case", [](club::ParticipantRecord& e) { e.SetLastName("sm"); }, true, true},
      {"last name elsewhere", [](club::ParticipantRecord& e) { e.SetLastName("MITH"); }, false, false},
      {"first name", [](club::ParticipantRecord& e) { e.SetFirstName("jo"); }, true, true},
      {"address", [](club::ParticipantRecord& e) { e.SetAddress("13"); }, false, false},
      {"city", [](club::ParticipantRecord& e) { e.SetCity("Kin"); }, true, true},
      {"province", [](club::ParticipantRecord& e) { e.SetProvince("Ab"); }, false, false},
      {"postal code", [](club::ParticipantRecord& e) { e.SetPostalCode("K7L"); }, true, true},
      {"telephone", [](club::ParticipantRecord& e) { e.SetTelephone("416"); }, false, false},
      {"company", [](club::ParticipantRecord& e) { e.SetCompany("acme"); }, true, true},
      {"another category", [](club::ParticipantRecord& e) { e.SetCategory(0); }, false, false},
      {"another class", [](club::ParticipantRecord& e) { e.SetClass(3); }, false, false},
      {"home club: the filter only", [](club::ParticipantRecord& e) { e.SetHomeClub("QUINTE"); }, true, false},
      {"home club that matches", [](club::ParticipantRecord& e) { e.SetHomeClub("rideau"); }, true, true},
      {"sponsored and scores are never compared",
       [](club::ParticipantRecord& e) {
         // All three values differ from the sample's true, 120 and 120, so a match shows that they
         // are ignored.
         e.SetSponsored(false);
         e.SetScore(1, 7);
         e.SetTotalScore(7);
       },
       true, true},
  };
  const club::ParticipantRecord record = Sample();
  for (const Case& c : cases) {
    const club::ParticipantRecord e = Example(c.fill);
    EXPECT_EQ(MatchesSearchForm(e, record), c.search) << c.what;
    EXPECT_EQ(PassesFilter(e, record), c.filter) << c.what;
  }
}

TEST(ParticipantMatch, TheSearchPassesOverARecordThatIsNotLive) {
  club::ParticipantRecord record = Sample();
  // The same bare example matches the sample in the first case of the table above, so only the
  // changed status can make this search fail.
  record.SetStatus(-1);
  EXPECT_FALSE(MatchesSearchForm(Example(nullptr), record));
}

}  // namespace
}  // namespace app
