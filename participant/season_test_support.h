// What the tests of the season's standings share: a week's participant in short, the
// records of weeks of them, and a season's tables as lines of text.
#pragma once

#include <string>
#include <vector>

#include "participant/club_test_support.h"
#include "participant/season.h"

namespace participant::testing {

// One week's participant: name, category, class, total (0: entered but not shot).
struct Shot {
  std::string last, first;
  int category = kMen;
  int bow_class = kLimited;
  int total = 0;
};

inline std::vector<std::vector<ParticipantRecord>> WeekRecords(const std::vector<std::vector<Shot>>& weeks) {
  std::vector<std::vector<ParticipantRecord>> records;
  for (const auto& week : weeks) {
    records.emplace_back();
    for (const Shot& s : week) records.back().push_back(MakeRecord({s.last, s.first, s.category, s.bow_class, {s.total}}));
  }
  return records;
}

// "Men Limited: 1 SMITH, JOHN 1168/4 = 250+0=250 260+40=300 -" per table: place, name,
// total/weeks shot, then each week as gross+handicap=net, "(...)" when it does not
// count, "-" when not shot.
inline std::vector<std::string> ShownTables(const Season& season) {
  std::vector<std::string> shown;
  for (const SeasonTable& table : season.tables) {
    std::string text = SeasonTableTitle(table) + ":";
    for (const SeasonArcher& a : table.archers) {
      text += " " + std::to_string(a.place) + " " + a.name + " " + std::to_string(a.total) + "/" +
              std::to_string(a.weeks_shot) + " =";
      for (const SeasonWeekScore& w : a.weeks) {
        const std::string g = std::to_string(w.gross) + "+" + std::to_string(w.handicap) + "=" + std::to_string(w.net);
        text += " " + (!w.shot ? std::string("-") : w.counted ? g : "(" + g + ")");
      }
      text += ";";
    }
    text.pop_back();
    shown.push_back(text);
  }
  return shown;
}

}  // namespace participant::testing
