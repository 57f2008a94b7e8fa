// Fuzz harness: a season's rules file through its reader, as `archery-tool season
// --rules` takes one, and a rules file that is taken through a small season and every
// writer of the standings.
//
// Besides the sanitizers' findings: a rules file that is taken holds every number within
// its range and teams of at least one member, no archer in two teams; a refusal names its
// line. The standings written from it carry no markup of the file's own (team names are
// escaped) and no control character the writers did not put there.
//
// Input: the file's bytes.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "participant/participant.h"
#include "participant/season.h"
#include "participant/season_rules.h"
#include "participant/season_writers.h"

namespace {

participant::ParticipantRecord Shot(const std::string& last, const std::string& first, int total) {
  participant::ParticipantRecord r;
  r.SetLastName(last);
  r.SetFirstName(first);
  r.SetCategory(3);
  r.SetClass(1);
  r.SetTotalScore(static_cast<std::int16_t>(total));
  return r;
}

void CheckWritten(const std::string& what, const std::string& text, bool markup) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && c != '\n' && c != '\r') fuzz::Finding((what + " holds a control character").c_str());
  }
  if (markup && (text.find("<script") != std::string::npos || text.find("<x") != std::string::npos)) {
    fuzz::Finding((what + " holds markup of the rules file").c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto rules = participant::ParseSeasonRules(text, error);
  if (!rules) {
    if (!error.starts_with("line ")) fuzz::Finding("a refusal without its line");
    return 0;
  }
  const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
  if (!within(rules->par, 0, 2000) || !within(rules->handicap, 0, 100) || !within(rules->average_of, 1, 1000) ||
      !within(rules->handicap_from, 1, 1000) || !within(rules->count_best, 0, 1000) ||
      !within(rules->team_counts, 1, 1000)) {
    fuzz::Finding("a number out of its range is taken");
  }
  std::vector<std::string> keys;
  for (const auto& team : rules->teams) {
    if (team.members.empty()) fuzz::Finding("a team without members is taken");
    for (const auto& member : team.members) {
      for (const std::string& key : keys) {
        if (key == member.name_key) fuzz::Finding("an archer in two teams is taken");
      }
      keys.push_back(member.name_key);
    }
  }

  // Every member shoots some weeks, with a stranger beside them.
  std::vector<std::vector<participant::ParticipantRecord>> weeks(3);
  int n = 0;
  for (const auto& team : rules->teams) {
    for (const auto& member : team.members) {
      for (std::size_t w = 0; w < weeks.size(); ++w) {
        if ((n + static_cast<int>(w)) % 3 != 0) weeks[w].push_back(Shot(member.last, member.first, 100 + 37 * n % 900));
      }
      ++n;
    }
  }
  weeks[1].push_back(Shot("STRANGER", "SAM", 2000));
  const participant::Season season = participant::ComputeSeason(weeks, *rules);
  const participant::SeasonHeading heading{"", "Season standings", "", participant::DescribeSeasonRules(*rules)};
  std::ostringstream html, csv, plain;
  participant::WriteSeasonHtml(html, season, heading);
  participant::WriteSeasonCsv(csv, season);
  participant::WriteSeasonText(plain, season, heading);
  CheckWritten("the page", html.str(), true);
  CheckWritten("the CSV", csv.str(), false);
  CheckWritten("the text", plain.str(), false);
  return 0;
}
