// The season's standings against cases worked out by hand. Every figure below was
// reckoned on paper from the rules in season.h, not taken from the code; the working is
// in the comment beside each case. Unless a case says otherwise: par 300, handicap 80,
// average_of 3, handicap_from 2, count_best 0 (all), team_counts 2.
#include "participant/season.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "participant/club_test_support.h"
#include "participant/season_test_support.h"

namespace participant {
namespace {

using testing::Entrant;
using testing::MakeRecord;
using enum testing::Category;
using enum testing::Bow;

using testing::Shot;

SeasonTeamRule Team(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
  SeasonTeamRule team{name, {}};
  for (const auto& [last, first] : members) {
    ParticipantRecord r;
    r.SetLastName(last);
    r.SetFirstName(first);
    team.members.push_back({last, first, ParticipantKey(r, kKeyLastName)});
  }
  return team;
}

// "Men Limited: 1 SMITH, JOHN 1168/4 = 250+0=250 260+40=300 -" per table: place, name,
// total/weeks shot, then each week as gross+handicap=net, "(...)" when it does not
// count, "-" when not shot. Teams as "Teams: 1 Red Hawks 1646 = 540 510 596".
std::vector<std::string> Shown(const Season& season) {
  std::vector<std::string> shown = testing::ShownTables(season);
  if (!season.teams.empty()) {
    std::string text = "Teams:";
    for (const SeasonTeam& t : season.teams) {
      text += " " + std::to_string(t.place) + " " + t.name + " " + std::to_string(t.total) + " =";
      for (const int w : t.weeks) text += " " + std::to_string(w);
      text += ";";
    }
    text.pop_back();
    shown.push_back(text);
  }
  return shown;
}

TEST(Season, HandWorkedCases) {
  struct Case {
    const char* what;
    SeasonRules rules;
    std::vector<std::vector<Shot>> weeks;
    std::vector<std::string> standings;
  } cases[] = {
      {"no handicap before handicap_from; from it, the average of the weeks there are",
       // w1 before week 2: 0. w2: A = 250, (300-250)*.8 = 40. w3: A = 255, 45*.8 = 36.
       // w4: A = (250+260+270)/3 = 260, 40*.8 = 32. 250+300+306+312 = 1168.
       {},
       {{{"SMITH", "JOHN", kMen, kLimited, 250}},
        {{"SMITH", "JOHN", kMen, kLimited, 260}},
        {{"SMITH", "JOHN", kMen, kLimited, 270}},
        {{"SMITH", "JOHN", kMen, kLimited, 280}}},
       {"Men Limited: 1 SMITH, JOHN 1168/4 = 250+0=250 260+40=300 270+36=306 280+32=312"}},
      {"gap weeks: the average is of the last three weeks shot, floored",
       // w3: A = 200, 80. w4: A = 205, 95*.8 = 76. w6: A = 631/3, (900-631)*80/300 = 71.73 -> 71.
       // w7: the last three are 210, 221, 230: (900-661)*80/300 = 63.73 -> 63.
       // 200+290+297+301+303 = 1391.
       {},
       {{{"GAP", "GUS", kJunior, kBarebow, 200}},
        {},
        {{"GAP", "GUS", kJunior, kBarebow, 210}},
        {{"GAP", "GUS", kJunior, kBarebow, 221}},
        {{"OTHER", "OLGA", kLadies, kBarebow, 100}},
        {{"GAP", "GUS", kJunior, kBarebow, 230}},
        {{"GAP", "GUS", kJunior, kBarebow, 240}}},
       {"Junior Barebow: 1 GAP, GUS 1391/5 = 200+0=200 - 210+80=290 221+76=297 - 230+71=301 240+63=303",
        "Ladies Barebow: 1 OTHER, OLGA 100/1 = - - - - 100+0=100 - -"}},
      {"an average above par gives no handicap, and one at par none either",
       // w2: A = 320 > 300: 0. w3: A = (320+330)/2 = 325: 0. PAR: w2 A = 300: 0.
       {},
       {{{"ACE", "ANNA", kLadies, kUnlimited, 320}, {"PAR", "PAT", kLadies, kUnlimited, 300}},
        {{"ACE", "ANNA", kLadies, kUnlimited, 330}, {"PAR", "PAT", kLadies, kUnlimited, 299}},
        {{"ACE", "ANNA", kLadies, kUnlimited, 310}}},
       {"Ladies Unlimited: 1 ACE, ANNA 960/3 = 320+0=320 330+0=330 310+0=310; "
        "2 PAR, PAT 599/2 = 300+0=300 299+0=299 -"}},
      {"handicap 0 is none; par and percent otherwise are the rules' own",
       // handicap 0: nets are gross. Second archer (par 400, 50%, from week 1): w1 no
       // weeks before: 0; w2 A = 100, 300*.5 = 150.
       {.par = 400, .handicap = 50, .average_of = 3, .handicap_from = 1},
       {{{"LOW", "LEN", kCadet, kBarebow, 100}},
        {{"LOW", "LEN", kCadet, kBarebow, 120}}},
       {"Cadet Barebow: 1 LOW, LEN 370/2 = 100+0=100 120+150=270"}},
      {"count_best keeps the best nets and drops the worst weeks; equal nets keep the earlier",
       // handicap 0: best 2 of 100, 300, 200, 250 are 300 + 250 = 550.
       // TIE: 150 three times: best 2 are weeks 1 and 2, 300.
       {.handicap = 0, .count_best = 2},
       {{{"BEST", "BEN", kMen, kUnlimited, 100}, {"TIE", "TIM", kMen, kUnlimited, 150}},
        {{"BEST", "BEN", kMen, kUnlimited, 300}, {"TIE", "TIM", kMen, kUnlimited, 150}},
        {{"BEST", "BEN", kMen, kUnlimited, 200}, {"TIE", "TIM", kMen, kUnlimited, 150}},
        {{"BEST", "BEN", kMen, kUnlimited, 250}}},
       {"Men Unlimited: 1 BEST, BEN 550/4 = (100+0=100) 300+0=300 (200+0=200) 250+0=250; "
        "2 TIE, TIM 300/3 = 150+0=150 150+0=150 (150+0=150) -"}},
      {"count_best counts the handicapped nets, not the gross",
       // w1 200 (no handicap), w2 A = 200: 80 -> 270, w3 A = 195: 84 -> 284. Best 2 nets:
       // 284 + 270 = 554 (the best gross, 200 in week 1, is dropped).
       {.count_best = 2},
       {{{"NET", "NED", kMen, kBowhunter, 200}},
        {{"NET", "NED", kMen, kBowhunter, 190}},
        {{"NET", "NED", kMen, kBowhunter, 200}}},
       {"Men Bowhunter: 1 NET, NED 554/3 = (200+0=200) 190+80=270 200+84=284"}},
      {"shared places 1, 2, 2, 4, equal totals in name order; a total of 0 is not shot",
       {.handicap = 0},
       {{{"DELTA", "DAN", kJunior, kLimited, 400},
         {"CHARLIE", "CAL", kJunior, kLimited, 300},
         {"BRAVO", "BEA", kJunior, kLimited, 300},
         {"ALPHA", "AL", kJunior, kLimited, 200},
         {"ZERO", "ZED", kJunior, kLimited, 0}}},
       {"Junior Limited: 1 DELTA, DAN 400/1 = 400+0=400; 2 BRAVO, BEA 300/1 = 300+0=300; "
        "2 CHARLIE, CAL 300/1 = 300+0=300; 4 ALPHA, AL 200/1 = 200+0=200"}},
      {"one archer by the name key: first names alike in ten letters are one; the latest "
       "week shot gives the table and the name",
       // w2: A = 280: 16. w3 (0: not shot) changes nothing. 280 + 306 = 586.
       {},
       {{{"LONG", "ALEXANDRINA", kLadies, kLimited, 280}},
        {{"LONG", "ALEXANDRINE", kLadies, kUnlimited, 290}},
        {{"LONG", "ALEXANDRINA", kLadies, kBarebow, 0}}},
       {"Ladies Unlimited: 1 LONG, ALEXANDRINE 586/2 = 280+0=280 290+16=306 -"}},
  };
  for (const Case& c : cases) {
    const auto weeks = testing::WeekRecords(c.weeks);
    EXPECT_EQ(Shown(ComputeSeason(weeks, c.rules)), c.standings) << c.what;
  }
}

TEST(Season, HandWorkedTeams) {
  // Handicaps from week 3. Red Hawks (best 2 of A, B, C; D entered in week 1 but never
  // shot): w1 280 + 260 = 540 (B's 250 not counted); w2 A absent, 270 + 240 = 510; w3 B
  // absent, A 290 + (300-280)*.8 = 306, C 250 + (300-250)*.8 = 290: 596. 1646.
  // Blue Jays (E, and NOBODY who is in no week): w1 300 alone; w2 none; w3 300, A = 300:
  // 0. 600.
  SeasonRules rules;
  rules.handicap_from = 3;
  rules.teams = {Team("Blue Jays", {{"EVANS", "EVE"}, {"NOBODY", "NEMO"}}),
                 Team("Red Hawks", {{"ABLE", "AL"}, {"BAKER", "BO"}, {"CROSS", "CY"}, {"DUNN", "DI"}})};
  const auto weeks = testing::WeekRecords({
      {{"ABLE", "AL", kMen, kLimited, 280},
       {"BAKER", "BO", kMen, kLimited, 250},
       {"CROSS", "CY", kMen, kLimited, 260},
       {"DUNN", "DI", kMen, kLimited, 0},
       {"EVANS", "EVE", kLadies, kLimited, 300}},
      {{"BAKER", "BO", kMen, kLimited, 270}, {"CROSS", "CY", kMen, kLimited, 240}},
      {{"ABLE", "AL", kMen, kLimited, 290}, {"CROSS", "CY", kMen, kLimited, 250}, {"EVANS", "EVE", kLadies, kLimited, 300}},
  });
  const Season season = ComputeSeason(weeks, rules);
  EXPECT_EQ(Shown(season).back(), "Teams: 1 Red Hawks 1646 = 540 510 596; 2 Blue Jays 600 = 300 0 300");

  ASSERT_EQ(season.teams.size(), 2u);
  const SeasonTeam& red = season.teams[0];
  std::vector<std::string> members;
  for (const SeasonTeamMember& m : red.members) {
    std::string counted;
    for (const SeasonWeekScore& w : m.weeks) counted += !w.shot ? '-' : w.counted ? 'c' : '.';
    members.push_back(m.name + (m.shot ? " " : " never ") + counted);
  }
  EXPECT_EQ(members, (std::vector<std::string>{"ABLE, AL c-c", "BAKER, BO .c-", "CROSS, CY ccc", "DUNN, DI never ---"}))
      << "members in the rules' order, who counted each week, the one who never shot listed";
  EXPECT_EQ(season.unknown_members, (std::vector<std::string>{"team Blue Jays: NOBODY, NEMO"}))
      << "DUNN, DI was entered (total 0), so only NOBODY is unknown";

  std::vector<std::string> teams_of;
  for (const SeasonTable& table : season.tables) {
    for (const SeasonArcher& a : table.archers) teams_of.push_back(a.name + ": " + a.team);
  }
  EXPECT_EQ(teams_of, (std::vector<std::string>{"EVANS, EVE: Blue Jays", "CROSS, CY: Red Hawks", "ABLE, AL: Red Hawks",
                                                "BAKER, BO: Red Hawks"}))
      << "Ladies before Men; CROSS 790, ABLE 586, BAKER 520";
}

TEST(Season, TeamsTieInNameOrderAndDamagedRecordsAreCountedNotRanked) {
  SeasonRules rules;
  rules.handicap = 0;
  rules.teams = {Team("Zebras", {{"ZED", "ZOE"}}), Team("Ants", {{"ANT", "ADA"}})};
  auto weeks = testing::WeekRecords({{{"ZED", "ZOE", kCadet, kLimited, 50}, {"ANT", "ADA", kCadet, kLimited, 50}}});
  ParticipantRecord damaged = MakeRecord({"ODD", "OTTO", kMen, kLimited, {70}});
  damaged.SetCategory(9);
  weeks[0].push_back(damaged);
  weeks[0].push_back(MakeRecord({"ZED", "ZOE", kMen, kLimited, {99}}));  // a name twice: the first counts
  const Season season = ComputeSeason(weeks, rules);
  EXPECT_EQ(Shown(season), (std::vector<std::string>{"Cadet Limited: 1 ANT, ADA 50/1 = 50+0=50; 1 ZED, ZOE 50/1 = 50+0=50",
                                                     "Teams: 1 Ants 50 = 50; 1 Zebras 50 = 50"}));
  EXPECT_EQ(season.unclassified, 1);
  EXPECT_TRUE(season.unknown_members.empty());
}

TEST(Season, NoWeeksAndNobodyShotGiveEmptyStandings) {
  SeasonRules rules;
  rules.teams = {Team("Alone", {{"SOLO", "SAM"}})};
  EXPECT_EQ(Shown(ComputeSeason({}, rules)), (std::vector<std::string>{"Teams: 1 Alone 0 ="}));
  const auto weeks = testing::WeekRecords({{{"SOLO", "SAM", kMen, kLimited, 0}}});
  const Season season = ComputeSeason(weeks, rules);
  EXPECT_TRUE(season.tables.empty());
  EXPECT_EQ(season.teams.at(0).members.at(0).name, "SOLO, SAM");
  EXPECT_TRUE(season.unknown_members.empty());
}

}  // namespace
}  // namespace participant
