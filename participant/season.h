// A club's season: league standings over weekly shoots, with handicaps and teams, worked
// out from the participants of each week (one club fileblock a week) and the rules
// (season_rules.h). A pure function: no files, no clock.
//
// The rules, exactly:
//  (1) An archer is the same archer in every week whose participant has the same name
//      key (index 1's key: the first 20 characters of the last name and the first 10 of
//      the first name). An archer shot week w when week w has such a participant with a
//      total above 0 (the results rank only those); the gross score is that total.
//  (2) Handicap for week w: 0 before handicap_from; otherwise
//      floor((par - A) * handicap / 100), not below 0, where A is the mean of the
//      archer's gross scores in their last average_of weeks shot before w (fewer when
//      fewer exist; none: handicap 0). Worked in whole numbers, exactly.
//  (3) Net = gross + handicap. The season total is the sum of the archer's best
//      count_best net scores (all when 0); weeks not shot count nothing.
//  (4) Standings per category and class, the archer's latest week shot deciding (also
//      the name and the club shown): highest season total first, equal totals sharing a
//      place (1, 2, 2, 4) in name key order; tables in the results' order (results.h).
//  (5) A team's week score is the sum of its best team_counts members' net scores that
//      week (fewer when fewer shot); its season total the sum over the weeks; teams
//      ranked as archers are, equal totals in the order of their names. Every member is
//      listed with the team, one who never shot too; a member whose name key is that
//      of no participant of any week is a warning.
// A participant whose category or class code has no name (a damaged record) is left
// out of its week and counted, as the results count it. A week holding one name key
// twice (only a damaged fileblock can) keeps the first.
//
// What the standings carry is what a published result carries: names, clubs, category,
// class and scores; nothing else of a record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "participant/participant.h"
#include "participant/season_rules.h"

namespace participant {

struct SeasonWeekScore {
  bool shot = false;
  int gross = 0;
  int handicap = 0;
  int net = 0;
  bool counted = false;  // shot and among the best count_best (every week shot when 0)
};

struct SeasonArcher {
  int place = 0;
  std::string name_key;  // index 1's key
  std::string name;      // "LAST, FIRST" in UTF-8, as the latest week shot has it
  std::string club;      // UTF-8, from that week
  std::string team;      // UTF-8, the team's name; empty when in none
  std::vector<SeasonWeekScore> weeks;  // one per week, week 1 first
  int total = 0;
  int weeks_shot = 0;
};

struct SeasonTable {
  std::uint8_t category = 0;   // GenderCategory
  std::uint8_t bow_class = 0;  // BowClass
  std::vector<SeasonArcher> archers;
};

struct SeasonTeamMember {
  std::string name;  // UTF-8: the latest week's when the archer shot, else as the rules write it
  bool shot = false;  // in any week
  std::vector<SeasonWeekScore> weeks;  // counted: among the team's best that week
};

struct SeasonTeam {
  int place = 0;
  std::string name;
  std::vector<int> weeks;  // the team's score each week
  int total = 0;
  std::vector<SeasonTeamMember> members;  // in the order of the rules
};

struct Season {
  int week_count = 0;
  std::vector<SeasonTable> tables;  // only those with an archer
  std::vector<SeasonTeam> teams;    // ranked
  std::vector<std::string> unknown_members;  // "team Red Hawks: SMITH, JOHN", one per member matching nobody
  int unclassified = 0;  // participant weeks left out for a category or class without a name
};

// weeks[i] holds the participants of week i + 1, in any order.
Season ComputeSeason(std::span<const std::vector<ParticipantRecord>> weeks, const SeasonRules& rules);

// The handicap of rule (2) from the gross scores that make the average: 0 for none.
int SeasonHandicap(const SeasonRules& rules, std::span<const int> recent_gross);

// "Men Limited" for a table; "men-limited" its anchor on the page.
std::string SeasonTableTitle(const SeasonTable& table);
std::string SeasonTableAnchor(const SeasonTable& table);

}  // namespace participant
