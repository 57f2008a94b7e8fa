// Tests of reading a season's rules file: what is taken, and what is refused with its
// line and reason.
#include "participant/season_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "participant/participant.h"

namespace participant {
namespace {

// The expected key comes from ParticipantKey itself, so the tests do not depend on how a key is
// laid out. Nothing is converted here: names must be given as stored, in capitals and code page
// 437.
std::string Key(const std::string& last, const std::string& first) {
  ParticipantRecord r;
  r.SetLastName(last);
  r.SetFirstName(first);
  return ParticipantKey(r, kKeyLastName);
}

// Two cases: an empty text, which is a valid file and leaves the defaults, and a file that sets
// every key, so that a setting that is not taken shows up.
TEST(SeasonRules, AFileSetsWhatItNamesAndLeavesTheRestAtTheDefaults) {
  std::string error;
  const auto defaults = ParseSeasonRules("", error);
  ASSERT_TRUE(defaults) << error;
  EXPECT_EQ(defaults->par, 300);
  EXPECT_EQ(defaults->handicap, 80);
  EXPECT_EQ(defaults->average_of, 3);
  EXPECT_EQ(defaults->handicap_from, 2);
  EXPECT_EQ(defaults->count_best, 0);
  EXPECT_EQ(defaults->team_counts, 2);
  EXPECT_TRUE(defaults->teams.empty());

  // Each key gets a value other than its default. The text also mixes what the reader has to put
  // up with: a byte order mark, CR LF and LF endings, a tab before "#", an empty line, and "="
  // with and without blanks around it.
  const auto rules = ParseSeasonRules(
      "\xEF\xBB\xBF# Winter league\r\n"
      "par=280\r\n"
      "  handicap  =  85  \r\n"
      "\t# indented comment\n"
      "\n"
      "average_of = 4\n"
      "handicap_from = 1\n"
      "count_best = 10\n"
      "team_counts = 3\n"
      "team Red Hawks = SMITH, JOHN; Jones , ann ;\n"
      "team Les Flèches = Müller, Émile\n",
      error);
  // ASSERT and not EXPECT, because the lines below look into rules and must not run when it is
  // empty; the reason for the refusal is printed.
  ASSERT_TRUE(rules) << error;
  EXPECT_EQ(rules->par, 280);
  EXPECT_EQ(rules->handicap, 85);
  EXPECT_EQ(rules->average_of, 4);
  EXPECT_EQ(rules->handicap_from, 1);
  EXPECT_EQ(rules->count_best, 10);
  EXPECT_EQ(rules->team_counts, 3);
  ASSERT_EQ(rules->teams.size(), 2u);
  EXPECT_EQ(rules->teams[0].name, "Red Hawks");
  ASSERT_EQ(rules->teams[0].members.size(), 2u) << "the ';' at the end adds nobody";
  EXPECT_EQ(rules->teams[0].members[1].last, "JONES") << "names as the form stores them: capitals";
  EXPECT_EQ(rules->teams[0].members[1].first, "ANN");
  // "Jones , ann" has a blank before the comma and small letters, and must still give the key of
  // JONES, ANN.
  EXPECT_EQ(rules->teams[0].members[1].name_key, Key("JONES", "ANN"));
  EXPECT_EQ(rules->teams[1].name, "Les Flèches");
  // In code page 437, 0x9A is the capital U with umlaut and 0x90 the capital E with acute. The
  // letters after them, L and M, are not hexadecimal digits, so each escape ends where it should.
  EXPECT_EQ(rules->teams[1].members[0].name_key, Key("M\x9ALLER", "\x90MILE")) << "code page 437 capitals, as stored";
}

// One row for each way a line can be refused, with the text of the file and the message expected.
// Several rows put the fault after good or empty lines, which checks the line number as well.
TEST(SeasonRules, RefusalsNameTheLineAndTheReason) {
  struct Case {
    const char* text;
    // Only the start of the message is compared. The O'NEIL row uses this: it stops after the
    // quoted name and leaves the rest of the reason to the conversion's own wording.
    const char* error;
  } cases[] = {
      {"par = 300\nhandicap: 80\n", "line 2: a setting is written KEY = VALUE, not \"handicap: 80\""},
      {"Par = 300\n", "line 1: unknown key \"Par\" (the keys are par, handicap, average_of, handicap_from, "
                      "count_best, team_counts and team NAME)"},
      {"par = 2001\n", "line 1: par takes a whole number from 0 to 2000, not \"2001\""},
      {"par = -1\n", "line 1: par takes a whole number from 0 to 2000, not \"-1\""},
      {"par = 300 # the default\n", "line 1: par takes a whole number from 0 to 2000, not \"300 # the default\""},
      {"handicap = 101\n", "line 1: handicap takes a whole number from 0 to 100, not \"101\""},
      {"handicap = 80.5\n", "line 1: handicap takes a whole number from 0 to 100, not \"80.5\""},
      {"average_of = 0\n", "line 1: average_of takes a whole number from 1 to 1000, not \"0\""},
      {"handicap_from =\n", "line 1: handicap_from takes a whole number from 1 to 1000, not \"\""},
      {"count_best = 99999999999\n", "line 1: count_best takes a whole number from 0 to 1000, not \"99999999999\""},
      {"team_counts = 0\n", "line 1: team_counts takes a whole number from 1 to 1000, not \"0\""},
      {"par = 300\n\npar = 290\n", "line 3: par is set already on line 1"},
      {"par = \xFF\n", "line 1: not UTF-8 text, or a control character"},
      {"team = SMITH, JOHN\n", "line 1: a team line is written team NAME = LAST, FIRST; LAST, FIRST; ..."},
      {"team Red = \n", "line 1: team Red names no member"},
      {"team Red = SMITH JOHN\n", "line 1: team Red: a member is written LAST, FIRST (one comma), not \"SMITH JOHN\""},
      {"team Red = SMITH, JOHN, JR\n",
       "line 1: team Red: a member is written LAST, FIRST (one comma), not \"SMITH, JOHN, JR\""},
      {"team Red = SMITH,\n", "line 1: team Red: \"SMITH,\" has no first name"},
      {"team Red = O'NEIL, PAT\n", "line 1: team Red: the last name \"O'NEIL\": "},
      {"team Red = WOLFESCHLEGELSTEIN, HUBERT\n",
       "line 1: team Red: the last name \"WOLFESCHLEGELSTEIN\" is 18 characters long; the field holds 15"},
      {"team Red = SMITH, JOHN\nteam Red = JONES, ANN\n", "line 2: team Red is named already on line 1"},
      {"team Red = SMITH, JOHN\nteam Blue = JONES, ANN; smith, john\n",
       "line 2: team Blue: \"smith, john\" is in team Red already (line 1)"},
      {"team Red = SMITH, JOHN; SMITH, JOHN\n", "line 1: team Red: \"SMITH, JOHN\" is in team Red already (line 1)"},
  };
  // EXPECT is used throughout, so one failing row does not hide the others; the row's text is
  // printed to tell which it was.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseSeasonRules(c.text, error)) << c.text;
    EXPECT_TRUE(error.starts_with(c.error)) << c.text << "\n  got: " << error << "\n want: " << c.error;
  }
}

// The same rules object is changed step by step, so each expected sentence also depends on the
// changes made before it.
TEST(SeasonRules, TheSentenceForReadersFollowsTheRules) {
  SeasonRules rules;
  // No teams yet, so team_counts, though 2 by default, must not be mentioned; count_best is 0 and
  // gives "Every net score counts."
  EXPECT_EQ(DescribeSeasonRules(rules),
            "Handicap: 80% of the gap between par 300 and the average of the archer's last 3 weeks shot, from "
            "week 2. Every net score counts.");
  rules.average_of = 1;
  rules.count_best = 8;
  // A team without members is enough here, since the sentence depends only on whether the list of
  // teams is empty.
  rules.teams.push_back({"Red", {}});
  EXPECT_EQ(DescribeSeasonRules(rules),
            "Handicap: 80% of the gap between par 300 and the average of the archer's last week shot, from week 2. "
            "The best 8 net scores count. A team's week adds its best 2 net scores.");
  // Par is still 300 and average_of still 1, but with no handicap neither may appear. Setting
  // count_best and team_counts to 1 brings out the singular form of both sentences.
  rules.handicap = 0;
  rules.count_best = 1;
  rules.team_counts = 1;
  EXPECT_EQ(DescribeSeasonRules(rules),
            "No handicap: the net score is the gross score. The best net score counts. A team's week is its best "
            "net score.");
}

}  // namespace
}  // namespace participant
