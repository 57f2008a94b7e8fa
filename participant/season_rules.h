// The rules of a club's season (a league over weekly shoots), as the club writes them in
// a small UTF-8 text file:
//
//   # Winter league 2026
//   par = 300
//   handicap = 80
//   average_of = 3
//   handicap_from = 2
//   count_best = 8
//   team_counts = 2
//   team Red Hawks = SMITH, JOHN; JONES, ANN
//
// One setting a line, KEY = VALUE, blanks around both not counting; empty lines and lines
// whose first character that is not a blank is "#" are passed over; a byte order mark at
// the start and CR line ends are allowed. A key left out keeps its default (below). Each
// number is a whole number in decimal within its range; a key set twice, an unknown key,
// a value out of range, a line that is not UTF-8, and a team line that names no member,
// names a member the participant form could not store, or names an archer already in a
// team are refused, with the line and the reason, and nothing of the file is taken.
//
// A team member is "LAST, FIRST" as the participant form stores names (capitals, letters
// only, at most 15 characters each; "Smith, John" is SMITH, JOHN); members are separated
// by ";". A member is matched to the archers of the weeks by the name key (index 1's key),
// as archers are matched from week to week (season.h).
//
// Nothing here reads a file: the caller hands over the file's bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace participant {

struct SeasonTeamRule {
  struct Member {
    std::string last;      // code page 437, as the form stores it
    std::string first;
    std::string name_key;  // ParticipantKey(.., kKeyLastName) of such a participant
  };
  std::string name;  // UTF-8, as written
  std::vector<Member> members;
};

struct SeasonRules {
  int par = 300;           // the score the handicap is measured against, 0..2000
  int handicap = 80;       // percent of (par - average) given as handicap, 0..100; 0 none
  int average_of = 3;      // the average is of the archer's last N weeks shot, 1..1000
  int handicap_from = 2;   // the first week with a handicap, 1..1000
  int count_best = 0;      // the best N net scores of the season count, 0..1000; 0 all
  int team_counts = 2;     // a team's week adds its best N members' net scores, 1..1000
  std::vector<SeasonTeamRule> teams = {};  // in the order of the file
};

// The rules in text (the file's bytes); nothing, with error "line N: reason", when a
// line is refused.
std::optional<SeasonRules> ParseSeasonRules(std::string_view text, std::string& error);

// The rules in a sentence for the readers of the standings, e.g. "Handicap: 80% of the
// gap between par 300 and the average of the archer's last 3 weeks, from week 2. The
// best 8 net scores count. A team's week adds its best 2 net scores."
std::string DescribeSeasonRules(const SeasonRules& rules);

}  // namespace participant
