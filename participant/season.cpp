// Working out a season's standings (the rules are in season.h).
#include "participant/season.h"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <set>
#include <utility>

#include "participant/results.h"

namespace participant {
namespace {

// One archer as the weeks give them: the participant of each week shot (null: not shot).
struct Weeks {
  std::vector<const ParticipantRecord*> shot;
  const ParticipantRecord* latest = nullptr;
};

// Rules (2) and (3) for one archer: gross, handicap and net of each week, the weeks that
// count, the total.
SeasonArcher Score(const std::string& key, const Weeks& weeks, const SeasonRules& rules) {
  SeasonArcher archer;
  archer.name_key = key;
  archer.name = ResultName(*weeks.latest);
  archer.club = ResultClub(*weeks.latest);
  archer.weeks.resize(weeks.shot.size());
  std::vector<int> gross_so_far;  // of the weeks shot before this one, oldest first
  std::vector<std::size_t> shot;  // the weeks shot
  for (std::size_t w = 0; w < weeks.shot.size(); ++w) {
    if (weeks.shot[w] == nullptr) continue;
    SeasonWeekScore& score = archer.weeks[w];
    score.shot = true;
    score.gross = weeks.shot[w]->TotalScore();
    if (static_cast<int>(w) + 1 >= rules.handicap_from) {
      const std::size_t n = std::min(gross_so_far.size(), static_cast<std::size_t>(rules.average_of));
      score.handicap = SeasonHandicap(rules, std::span<const int>(gross_so_far).last(n));
    }
    score.net = score.gross + score.handicap;
    gross_so_far.push_back(score.gross);
    shot.push_back(w);
  }
  // The best nets count; among equal nets the earlier week (the total is the same).
  std::stable_sort(shot.begin(), shot.end(),
                   [&](std::size_t a, std::size_t b) { return archer.weeks[a].net > archer.weeks[b].net; });
  const std::size_t counting =
      rules.count_best == 0 ? shot.size() : std::min(shot.size(), static_cast<std::size_t>(rules.count_best));
  for (std::size_t i = 0; i < counting; ++i) {
    archer.weeks[shot[i]].counted = true;
    archer.total += archer.weeks[shot[i]].net;
  }
  archer.weeks_shot = static_cast<int>(shot.size());
  return archer;
}

// Places of rule (4): one more than the number of totals above.
template <typename T>
void Place(std::vector<T>& ranked) {
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    ranked[i].place = i > 0 && ranked[i].total == ranked[i - 1].total ? ranked[i - 1].place : static_cast<int>(i) + 1;
  }
}

SeasonTeam ScoreTeam(const SeasonTeamRule& rule, const std::map<std::string, const SeasonArcher*>& archers,
                     int week_count, int team_counts) {
  SeasonTeam team;
  team.name = rule.name;
  team.weeks.assign(static_cast<std::size_t>(week_count), 0);
  for (const SeasonTeamRule::Member& m : rule.members) {
    SeasonTeamMember member;
    const auto found = archers.find(m.name_key);
    if (found != archers.end()) {
      member.name = found->second->name;
      member.shot = true;
      member.weeks = found->second->weeks;
      for (SeasonWeekScore& week : member.weeks) week.counted = false;
    } else {
      ParticipantRecord named;
      named.SetLastName(m.last);
      named.SetFirstName(m.first);
      member.name = ResultName(named);
      member.weeks.resize(static_cast<std::size_t>(week_count));
    }
    team.members.push_back(std::move(member));
  }
  for (std::size_t w = 0; w < team.weeks.size(); ++w) {
    std::vector<SeasonTeamMember*> shot;
    for (SeasonTeamMember& member : team.members) {
      if (member.weeks[w].shot) shot.push_back(&member);
    }
    // The best nets count; among equal nets the member named first (the sum is the same).
    std::stable_sort(shot.begin(), shot.end(),
                     [w](const SeasonTeamMember* a, const SeasonTeamMember* b) { return a->weeks[w].net > b->weeks[w].net; });
    for (std::size_t i = 0; i < shot.size() && i < static_cast<std::size_t>(team_counts); ++i) {
      shot[i]->weeks[w].counted = true;
      team.weeks[w] += shot[i]->weeks[w].net;
    }
    team.total += team.weeks[w];
  }
  return team;
}

}  // namespace

int SeasonHandicap(const SeasonRules& rules, std::span<const int> recent_gross) {
  if (rules.handicap == 0 || recent_gross.empty()) return 0;
  const auto n = static_cast<std::int64_t>(recent_gross.size());
  const std::int64_t sum = std::accumulate(recent_gross.begin(), recent_gross.end(), std::int64_t{0});
  // (par - sum / n) * handicap / 100, in whole numbers: the floor of a positive fraction
  // is its quotient; a gap of 0 or below gives 0.
  const std::int64_t gap = (rules.par * n - sum) * rules.handicap;
  return gap <= 0 ? 0 : static_cast<int>(gap / (100 * n));
}

Season ComputeSeason(std::span<const std::vector<ParticipantRecord>> weeks, const SeasonRules& rules) {
  Season season;
  season.week_count = static_cast<int>(weeks.size());
  std::map<std::string, Weeks> shooters;  // by name key: the map's order is rule (4)'s
  std::set<std::string> named;            // every name key of every week, shot or not
  for (std::size_t w = 0; w < weeks.size(); ++w) {
    std::set<std::string> this_week;
    for (const ParticipantRecord& record : weeks[w]) {
      std::string key = ParticipantKey(record, kKeyLastName);
      if (!this_week.insert(key).second) continue;
      named.insert(key);
      if (record.TotalScore() <= 0) continue;
      if (record.Category() >= kCategoryCount || record.Class() >= kClassCount) {
        ++season.unclassified;
        continue;
      }
      Weeks& archer = shooters[std::move(key)];
      archer.shot.resize(weeks.size(), nullptr);
      archer.shot[w] = &record;
      archer.latest = &record;
    }
  }

  std::map<std::string, std::string> team_of;  // name key -> team
  for (const SeasonTeamRule& team : rules.teams) {
    for (const auto& member : team.members) team_of[member.name_key] = team.name;
  }
  std::array<std::array<std::vector<SeasonArcher>, kClassCount>, kCategoryCount> tables;
  for (const auto& [key, archer_weeks] : shooters) {
    SeasonArcher archer = Score(key, archer_weeks, rules);
    if (const auto team = team_of.find(key); team != team_of.end()) archer.team = team->second;
    tables[archer_weeks.latest->Category()][archer_weeks.latest->Class()].push_back(std::move(archer));
  }
  for (std::uint8_t category = 0; category < kCategoryCount; ++category) {
    for (const std::uint8_t bow_class : kResultClassOrder) {
      std::vector<SeasonArcher>& archers = tables[category][bow_class];
      if (archers.empty()) continue;
      // In name key order already; the highest total first keeps it within a total.
      std::stable_sort(archers.begin(), archers.end(),
                       [](const SeasonArcher& a, const SeasonArcher& b) { return a.total > b.total; });
      Place(archers);
      season.tables.push_back({category, bow_class, std::move(archers)});
    }
  }

  std::map<std::string, const SeasonArcher*> by_key;
  for (const SeasonTable& table : season.tables) {
    for (const SeasonArcher& archer : table.archers) by_key[archer.name_key] = &archer;
  }
  for (const SeasonTeamRule& rule : rules.teams) {
    season.teams.push_back(ScoreTeam(rule, by_key, season.week_count, rules.team_counts));
    for (std::size_t i = 0; i < rule.members.size(); ++i) {
      if (!named.contains(rule.members[i].name_key)) {
        season.unknown_members.push_back("team " + rule.name + ": " + season.teams.back().members[i].name);
      }
    }
  }
  std::stable_sort(season.teams.begin(), season.teams.end(), [](const SeasonTeam& a, const SeasonTeam& b) {
    return a.total != b.total ? a.total > b.total : a.name < b.name;
  });
  Place(season.teams);
  return season;
}

std::string SeasonTableTitle(const SeasonTable& table) {
  return CategoryTitle(table.category) + " " + ClassTitle(table.bow_class);
}

std::string SeasonTableAnchor(const SeasonTable& table) {
  std::string anchor = CategoryTitle(table.category) + "-" + ClassTitle(table.bow_class);
  for (char& c : anchor) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return anchor;
}

}  // namespace participant
