// The season's standings against a plain model of its rules (season.h), over generated
// seasons: up to 16 weeks, archers coming and going, changing class, entered without a
// score, appearing under first names alike in their first ten letters, and teams with
// members who never shot or are in no week at all. The model follows the rules' words
// one by one, with none of the code's shortcuts: places are one more than the number of
// totals above, handicaps a floor of an exact fraction, the weeks that count chosen one
// best at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "participant/club_test_support.h"
#include "participant/season_test_support.h"
#include "participant/results.h"
#include "participant/season.h"

namespace participant {
namespace {

using testing::Shot;
using Weeks = std::vector<std::vector<Shot>>;
struct Member {
  std::string last, first;
};
struct TeamRule {
  std::string name;
  std::vector<Member> members;
};

// The name an archer is known by: the last name (at most 15 letters here) and the first
// ten letters of the first name. Ordered as index 1 orders them (letters sort above the
// blanks that pad a key).
std::pair<std::string, std::string> Identity(const std::string& last, const std::string& first) {
  return {last, first.substr(0, 10)};
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The standings as text, in the form both sides write them.
std::vector<std::string> Model(const Weeks& weeks, const SeasonRules& rules, const std::vector<TeamRule>& teams) {
  const int n = static_cast<int>(weeks.size());
  struct Archer {
    std::map<int, const Shot*> shot;  // week -> its participant
    std::vector<int> net, gross, handicap;
    std::vector<bool> counted;
    int total = 0;
  };
  std::map<std::pair<std::string, std::string>, Archer> archers;
  std::set<std::pair<std::string, std::string>> entered;
  for (int w = 0; w < n; ++w) {
    for (const Shot& s : weeks[static_cast<std::size_t>(w)]) {
      entered.insert(Identity(s.last, s.first));
      if (s.total > 0) archers[Identity(s.last, s.first)].shot[w] = &s;
    }
  }
  for (auto& [id, a] : archers) {
    a.net.assign(static_cast<std::size_t>(n), 0);
    a.gross = a.handicap = a.net;
    a.counted.assign(static_cast<std::size_t>(n), false);
    for (const auto& [w, s] : a.shot) {
      int handicap = 0;
      if (w + 1 >= rules.handicap_from) {
        std::vector<int> before;
        for (const auto& [earlier, e] : a.shot) {
          if (earlier < w) before.push_back(e->total);
        }
        if (before.size() > static_cast<std::size_t>(rules.average_of)) {
          before.erase(before.begin(), before.end() - rules.average_of);
        }
        if (!before.empty()) {
          std::int64_t sum = 0;
          for (const int g : before) sum += g;
          const auto k = static_cast<std::int64_t>(before.size());
          // (par - sum / k) * handicap / 100 = (par * k - sum) * handicap / (100 * k)
          handicap = static_cast<int>(std::max<std::int64_t>(0, FloorDiv((rules.par * k - sum) * rules.handicap, 100 * k)));
        }
      }
      a.gross[static_cast<std::size_t>(w)] = s->total;
      a.handicap[static_cast<std::size_t>(w)] = handicap;
      a.net[static_cast<std::size_t>(w)] = s->total + handicap;
    }
    const std::size_t counting = rules.count_best == 0 ? a.shot.size()
                                                       : std::min(a.shot.size(), static_cast<std::size_t>(rules.count_best));
    for (std::size_t k = 0; k < counting; ++k) {
      int best = -1;
      for (const auto& [w, s] : a.shot) {
        const auto i = static_cast<std::size_t>(w);
        if (!a.counted[i] && (best < 0 || a.net[i] > a.net[static_cast<std::size_t>(best)])) best = w;
      }
      a.counted[static_cast<std::size_t>(best)] = true;
      a.total += a.net[static_cast<std::size_t>(best)];
    }
  }
  const auto week_text = [&](const Archer& a, int w, bool counted) {
    const auto i = static_cast<std::size_t>(w);
    if (!a.shot.contains(w)) return std::string("-");
    const std::string g =
        std::to_string(a.gross[i]) + "+" + std::to_string(a.handicap[i]) + "=" + std::to_string(a.net[i]);
    return counted ? g : "(" + g + ")";
  };

  std::vector<std::string> shown;
  for (int category = 0; category < kCategoryCount; ++category) {
    for (int bow_class = 0; bow_class < kClassCount; ++bow_class) {
      std::vector<std::pair<const std::pair<std::string, std::string>*, const Archer*>> table;
      for (const auto& [id, a] : archers) {
        const Shot* latest = a.shot.rbegin()->second;
        if (latest->category == category && latest->bow_class == bow_class) table.push_back({&id, &a});
      }
      if (table.empty()) continue;
      std::stable_sort(table.begin(), table.end(), [](const auto& x, const auto& y) { return x.second->total > y.second->total; });
      std::string text = CategoryTitle(category) + " " + ClassTitle(bow_class) + ":";
      for (const auto& [id, a] : table) {
        int above = 0;
        for (const auto& other : table) above += other.second->total > a->total ? 1 : 0;
        const Shot* latest = a->shot.rbegin()->second;
        text += " " + std::to_string(above + 1) + " " + latest->last + ", " + latest->first + " " +
                std::to_string(a->total) + "/" + std::to_string(a->shot.size()) + " =";
        for (int w = 0; w < n; ++w) text += " " + week_text(*a, w, a->counted[static_cast<std::size_t>(w)]);
        text += ";";
      }
      text.pop_back();
      shown.push_back(text);
    }
  }

  struct TeamScore {
    std::string name;
    std::vector<int> weeks;
    int total = 0;
    std::string members;
  };
  std::vector<TeamScore> scores;
  for (const TeamRule& rule : teams) {
    TeamScore t{rule.name, std::vector<int>(static_cast<std::size_t>(n), 0), 0, ""};
    std::vector<std::string> marks(rule.members.size(), std::string(static_cast<std::size_t>(n), '-'));
    for (int w = 0; w < n; ++w) {
      std::vector<std::pair<int, std::size_t>> nets;  // net, member
      for (std::size_t m = 0; m < rule.members.size(); ++m) {
        const auto found = archers.find(Identity(rule.members[m].last, rule.members[m].first));
        if (found != archers.end() && found->second.shot.contains(w)) {
          nets.push_back({found->second.net[static_cast<std::size_t>(w)], m});
          marks[m][static_cast<std::size_t>(w)] = '.';
        }
      }
      std::stable_sort(nets.begin(), nets.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
      for (std::size_t k = 0; k < nets.size() && k < static_cast<std::size_t>(rules.team_counts); ++k) {
        t.weeks[static_cast<std::size_t>(w)] += nets[k].first;
        marks[nets[k].second][static_cast<std::size_t>(w)] = 'c';
      }
      t.total += t.weeks[static_cast<std::size_t>(w)];
    }
    for (std::size_t m = 0; m < rule.members.size(); ++m) t.members += " " + marks[m];
    scores.push_back(t);
  }
  std::stable_sort(scores.begin(), scores.end(), [](const TeamScore& x, const TeamScore& y) {
    return x.total != y.total ? x.total > y.total : x.name < y.name;
  });
  for (const TeamScore& t : scores) {
    int above = 0;
    for (const TeamScore& other : scores) above += other.total > t.total ? 1 : 0;
    std::string text = "team " + std::to_string(above + 1) + " " + t.name + " " + std::to_string(t.total) + " =";
    for (const int w : t.weeks) text += " " + std::to_string(w);
    shown.push_back(text + " |" + t.members);
  }
  for (const TeamRule& rule : teams) {
    for (const Member& m : rule.members) {
      if (!entered.contains(Identity(m.last, m.first))) shown.push_back("unknown team " + rule.name + ": " + m.last + ", " + m.first);
    }
  }
  return shown;
}

std::vector<std::string> Computed(const Season& season) {
  std::vector<std::string> shown = testing::ShownTables(season);
  for (const SeasonTeam& t : season.teams) {
    std::string text = "team " + std::to_string(t.place) + " " + t.name + " " + std::to_string(t.total) + " =";
    for (const int w : t.weeks) text += " " + std::to_string(w);
    text += " |";
    for (const SeasonTeamMember& m : t.members) {
      text += " ";
      for (const SeasonWeekScore& w : m.weeks) text += !w.shot ? '-' : w.counted ? 'c' : '.';
    }
    shown.push_back(text);
  }
  for (const std::string& unknown : season.unknown_members) shown.push_back("unknown " + unknown);
  return shown;
}

// One generated season: its weeks, rules and teams.
struct Generated {
  Weeks weeks;
  SeasonRules rules;
  std::vector<TeamRule> teams;
};

Generated Generate(std::mt19937& rng) {
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  // A pool of archers; the last two are one archer under two first names.
  static const std::vector<Member> kPool = {
      {"ABLE", "AL"},    {"BAKER", "BO"},  {"GRAY", "GUS"},   {"GRAYSON", "GIL"}, {"GRAY", "GWEN"},
      {"DUNN", "DI"},    {"EVANS", "EVE"}, {"FOX", "FAY"},    {"HILL", "HAL"},    {"IVES", "IDA"},
      {"JONES", "JO"},   {"KING", "KAY"},  {"LONG", "ALEXANDRINA"}, {"LONG", "ALEXANDRINE"},
  };
  Generated g;
  g.rules.par = pick(0, 3) == 0 ? pick(0, 2000) : pick(250, 320);
  g.rules.handicap = pick(0, 4) == 0 ? 0 : pick(1, 100);
  g.rules.average_of = pick(1, 5);
  g.rules.handicap_from = pick(1, 6);
  g.rules.count_best = pick(0, 2) == 0 ? 0 : pick(1, 8);
  g.rules.team_counts = pick(1, 4);

  const int archers = pick(1, static_cast<int>(kPool.size()) - 1);  // the pool's first ones, LONG maybe twice
  std::vector<int> base_category(kPool.size()), base_class(kPool.size()), attendance(kPool.size());
  for (std::size_t i = 0; i < kPool.size(); ++i) {
    base_category[i] = pick(0, 3);
    base_class[i] = pick(0, 3);
    attendance[i] = pick(1, 10);  // in tenths: regulars and those who come now and then
  }
  // Some seasons short, on few distinct scores and without handicaps: totals tie there.
  const bool tight = pick(0, 3) == 0;
  if (tight && pick(0, 1) == 0) g.rules.handicap = 0;
  g.weeks.resize(static_cast<std::size_t>(tight ? pick(1, 3) : pick(0, 16)));
  for (auto& week : g.weeks) {
    bool long_in = false;
    for (int i = 0; i <= archers; ++i) {
      const auto a = static_cast<std::size_t>(i);
      if (pick(1, 10) > attendance[a]) continue;
      if (kPool[a].last == "LONG") {  // one archer: never both names in one week
        if (long_in) continue;
        long_in = true;
      }
      Shot s{kPool[a].last, kPool[a].first, base_category[a], base_class[a], 0};
      if (pick(0, 9) == 0) s.bow_class = pick(0, 3);  // changed class this week
      const int kind = pick(0, 9);
      s.total = kind == 0 ? 0 : tight ? 10 * pick(1, 3) : kind <= 5 ? pick(200, 340) : pick(1, 1200);
      week.push_back(s);
    }
    std::shuffle(week.begin(), week.end(), rng);
  }

  std::vector<std::size_t> order(kPool.size() - 1);  // not the second LONG: a name twice in teams is refused
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  std::size_t next = 0;
  const int team_count = pick(0, 3);
  for (int t = 0; t < team_count; ++t) {
    TeamRule team{std::string(1, static_cast<char>('P' + pick(0, 3))) + std::to_string(t), {}};
    for (int m = pick(1, 4); m > 0 && next < order.size(); --m) team.members.push_back(kPool[order[next++]]);
    if (pick(0, 4) == 0) team.members.push_back({"NOBODY", "N" + std::to_string(t)});
    g.teams.push_back(team);
  }
  return g;
}

TEST(SeasonModel, GeneratedSeasonsAgreeWithThePlainModel) {
  int handicapped = 0, dropped = 0, shared = 0, team_weeks = 0, teams_shared = 0;
  for (std::uint32_t seed = 1; seed <= 5000; ++seed) {
    std::mt19937 rng(seed);
    Generated g = Generate(rng);
    const std::vector<std::vector<ParticipantRecord>> records = testing::WeekRecords(g.weeks);
    SeasonRules rules = g.rules;
    for (const TeamRule& t : g.teams) {
      SeasonTeamRule team{t.name, {}};
      for (const Member& m : t.members) {
        ParticipantRecord r;
        r.SetLastName(m.last);
        r.SetFirstName(m.first);
        team.members.push_back({m.last, m.first, ParticipantKey(r, kKeyLastName)});
      }
      rules.teams.push_back(team);
    }
    const Season season = ComputeSeason(records, rules);
    ASSERT_EQ(Computed(season), Model(g.weeks, g.rules, g.teams)) << "seed " << seed;

    // What the seasons exercised, so that a generator gone flat shows.
    for (const SeasonTable& table : season.tables) {
      for (std::size_t i = 0; i < table.archers.size(); ++i) {
        shared += i > 0 && table.archers[i].place == table.archers[i - 1].place;
        for (const SeasonWeekScore& w : table.archers[i].weeks) {
          handicapped += w.handicap > 0;
          dropped += w.shot && !w.counted;
        }
      }
    }
    for (std::size_t i = 0; i < season.teams.size(); ++i) {
      const SeasonTeam& t = season.teams[i];
      team_weeks += static_cast<int>(std::count_if(t.weeks.begin(), t.weeks.end(), [](int s) { return s > 0; }));
      teams_shared += i > 0 && t.place == season.teams[i - 1].place;
    }
  }
  EXPECT_GT(handicapped, 1000);
  EXPECT_GT(dropped, 1000);
  EXPECT_GT(shared, 20);
  EXPECT_GT(team_weeks, 1000);
  EXPECT_GT(teams_shared, 20);
}

}  // namespace
}  // namespace participant
