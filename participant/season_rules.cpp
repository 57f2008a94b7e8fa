// Reading a season's rules file.
#include "participant/season_rules.h"

#include <array>
#include <charconv>
#include <map>

#include "participant/participant.h"
#include "participant/participant_fields.h"
#include "participant/results_writers.h"

namespace participant {
namespace {

// Ties a key to the int it sets. The pointer to member lets one loop in RulesReader::Line read,
// check and store all the number keys. Both ends of the range are allowed.
struct NumberKey {
  std::string_view name;
  int SeasonRules::*field;
  int low;
  int high;
};

// A new number key needs a row here and the array's size raised; the list of keys in the "unknown
// key" message is written out by hand and has to follow.
constexpr std::array<NumberKey, 6> kNumberKeys = {{
    {"par", &SeasonRules::par, 0, 2000},
    {"handicap", &SeasonRules::handicap, 0, 100},
    {"average_of", &SeasonRules::average_of, 1, 1000},
    {"handicap_from", &SeasonRules::handicap_from, 1, 1000},
    {"count_best", &SeasonRules::count_best, 0, 1000},
    {"team_counts", &SeasonRules::team_counts, 1, 1000},
}};

// Cuts blanks only; tabs have been turned into blanks by ParseSeasonRules before a line gets here.
// The result is a view into the caller's text and lives no longer than that.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A whole number of decimal digits within [low, high].
bool ReadNumber(std::string_view text, int low, int high, int& value) {
  // Nine digits are at most 999999999, which fits a 32-bit int, so the conversion below cannot
  // overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return false;
  // std::from_chars would take a minus sign and stop quietly at the first other character, reading
  // "80.5" as 80. Checking each character first refuses both.
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // Stores the number before its range is checked, so value is changed even when the answer is
  // false. ParseSeasonRules returns no rules after a refusal, so such a number does not get out.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= low && value <= high;
}

// "LAST, FIRST" as the form stores the two names; false with the reason.
bool ReadMember(std::string_view text, SeasonTeamRule::Member& member, std::string& error) {
  const std::size_t comma = text.find(',');
  // Exactly one comma: "SMITH JOHN" and "SMITH, JOHN, JR" are both refused, as neither shows
  // clearly which part is which name.
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
    error = "a member is written LAST, FIRST (one comma), not " + Quoted(text);
    return false;
  }
  // The conversion applies the limits of the participant form and gives the name as stored; its
  // error text continues the sentence begun here.
  const CellResult last = ConvertTextCell(text.substr(0, comma), kNamePicture, kNameLength);
  if (!last.ok()) {
    error = "the last name " + last.error;
    return false;
  }
  const CellResult first = ConvertTextCell(text.substr(comma + 1), kNamePicture, kNameLength);
  if (!first.ok()) {
    error = "the first name " + first.error;
    return false;
  }
  // An empty cell passes the conversion, so "SMITH," has to be caught separately.
  if (first.value.empty()) {
    error = Quoted(text) + " has no first name";
    return false;
  }
  // The key is made by ParticipantKey from a record holding the converted names, not put together
  // here, so it follows the same rules as the key of a participant.
  ParticipantRecord record;
  record.SetLastName(last.value);
  record.SetFirstName(first.value);
  member = {last.value, first.value, ParticipantKey(record, kKeyLastName)};
  return true;
}

// Takes the lines one at a time and gathers the rules, remembering where each key, team and member
// was set so that a repeat can be refused with the earlier line. It is meant for one file and is
// dropped at the first refusal.
class RulesReader {
 public:
  // True means the line is done with, which includes empty lines and comments; false comes with
  // the reason in error, without the line number, which the caller puts in front.
  bool Line(int number, std::string_view line, std::string& error) {
    const std::string_view content = Trimmed(line);
    if (content.empty() || content.front() == '#') return true;
    // The first "=" divides the line and later ones belong to the value. A "#" after a value is
    // part of it too, so "par = 300 # the default" is refused as a number.
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      error = "a setting is written KEY = VALUE, not " + Quoted(content);
      return false;
    }
    const std::string_view key = Trimmed(content.substr(0, equals));
    const std::string_view value = Trimmed(content.substr(equals + 1));
    // The blank after "team" keeps team_counts out of this branch. A bare "team" is let in, since
    // trimming has removed its blank, and gets Team's message about the missing name.
    if (key.starts_with("team ") || key == "team") return Team(number, Trimmed(key.substr(4)), value, error);
    for (const NumberKey& k : kNumberKeys) {
      if (key != k.name) continue;
      if (const auto seen = set_.find(std::string(key)); seen != set_.end()) {
        error = std::string(key) + " is set already on line " + std::to_string(seen->second);
        return false;
      }
      if (!ReadNumber(value, k.low, k.high, rules_.*k.field)) {
        error = std::string(key) + " takes a whole number from " + std::to_string(k.low) + " to " +
                std::to_string(k.high) + ", not " + Quoted(value);
        return false;
      }
      // Noted only once the value has been taken; the line number serves the message for a second
      // setting.
      set_[std::string(key)] = number;
      return true;
    }
    error = "unknown key " + Quoted(key) +
            " (the keys are par, handicap, average_of, handicap_from, count_best, team_counts and team NAME)";
    return false;
  }

  SeasonRules& rules() { return rules_; }

 private:
  // The team joins rules_ only when its whole line has been read without a refusal.
  bool Team(int number, std::string_view name, std::string_view value, std::string& error) {
    if (name.empty()) {
      error = "a team line is written team NAME = LAST, FIRST; LAST, FIRST; ...";
      return false;
    }
    // Names are compared byte for byte, so "Red" and "red" are two teams.
    if (const auto seen = team_lines_.find(std::string(name)); seen != team_lines_.end()) {
      error = "team " + std::string(name) + " is named already on line " + std::to_string(seen->second);
      return false;
    }
    SeasonTeamRule team{std::string(name), {}};
    // For "A, B; C, D", 10 bytes long, the parts end at 4 and 10, and at goes 0, 5, 11, which ends
    // the loop. An empty value gives one empty part and so no member.
    for (std::size_t at = 0; at <= value.size();) {
      const std::size_t end = std::min(value.find(';', at), value.size());
      const std::string_view text = Trimmed(value.substr(at, end - at));
      at = end + 1;
      if (text.empty()) continue;  // ";;" or a ";" at the end
      SeasonTeamRule::Member member;
      if (!ReadMember(text, member, error)) {
        error = "team " + std::string(name) + ": " + error;
        return false;
      }
      // Looks by name key through all teams so far, this one included, so "smith, john" matches
      // SMITH, JOHN however it was typed.
      if (const auto seen = member_lines_.find(member.name_key); seen != member_lines_.end()) {
        error = "team " + std::string(name) + ": " + Quoted(text) + " is in team " + seen->second.second +
                " already (line " + std::to_string(seen->second.first) + ")";
        return false;
      }
      // Entered at once rather than at the end of the line, so that a member named twice in the
      // same team is found.
      member_lines_[member.name_key] = {number, team.name};
      team.members.push_back(std::move(member));
    }
    if (team.members.empty()) {
      error = "team " + std::string(name) + " names no member";
      return false;
    }
    // Must come before the move on the next line, which leaves team.name unspecified.
    team_lines_[team.name] = number;
    rules_.teams.push_back(std::move(team));
    return true;
  }

  SeasonRules rules_;
  std::map<std::string, int> set_;                                  // key -> its line
  std::map<std::string, int> team_lines_;                           // team -> its line
  std::map<std::string, std::pair<int, std::string>> member_lines_;  // name key -> line, team
};

}  // namespace

std::optional<SeasonRules> ParseSeasonRules(std::string_view text, std::string& error) {
  // Otherwise the byte order mark would become part of the first line's key or hide its "#".
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  RulesReader reader;
  int number = 0;
  // A last line without a newline is read like the others, and a newline at the very end does not
  // start another line.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line(text.substr(at, end - at));
    at = end + 1;
    // Empty lines and comments are counted as well, so the number in a message is the one an
    // editor shows.
    ++number;
    // The CR of a CR LF ending and the tabs are dealt with before the check below, which refuses
    // control characters.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line) c = c == '\t' ? ' ' : c;
    std::string why;
    // CleanUtf8 is used as a test: if it would change anything, the line is refused instead of
    // being repaired.
    if (CleanUtf8(line) != line) {
      why = "not UTF-8 text, or a control character";
    } else if (reader.Line(number, line, why)) {
      continue;
    }
    error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  }
  // rules() returns a reference, so without the move the teams would be copied; the reader is not
  // used afterwards.
  return std::move(reader.rules());
}

std::string DescribeSeasonRules(const SeasonRules& rules) {
  std::string text;
  // With no handicap, par, average_of and handicap_from have no part in the sentence, whatever
  // their values.
  if (rules.handicap == 0) {
    text = "No handicap: the net score is the gross score.";
  } else {
    text = "Handicap: " + std::to_string(rules.handicap) + "% of the gap between par " + std::to_string(rules.par) +
           " and the average of the archer's last " +
           (rules.average_of == 1 ? std::string("week") : std::to_string(rules.average_of) + " weeks") +
           " shot, from week " + std::to_string(rules.handicap_from) + ".";
  }
  // 0 stands for all net scores, and 1 has its own branch because the sentence is then in the
  // singular.
  if (rules.count_best == 0) {
    text += " Every net score counts.";
  } else if (rules.count_best == 1) {
    text += " The best net score counts.";
  } else {
    text += " The best " + std::to_string(rules.count_best) + " net scores count.";
  }
  // team_counts has a default even when there are no teams, so it is mentioned only when the file
  // names one.
  if (!rules.teams.empty()) {
    text += rules.team_counts == 1 ? std::string(" A team's week is its best net score.")
                                   : " A team's week adds its best " + std::to_string(rules.team_counts) + " net scores.";
  }
  return text;
}

}  // namespace participant
