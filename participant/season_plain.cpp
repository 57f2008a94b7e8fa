// The season's standings as CSV and as plain text.
#include <algorithm>
#include <array>

#include "participant/results_writers.h"
#include "participant/season_writers.h"
#include "text/csv_field.h"
#include "text/text_fit.h"

namespace participant {
namespace {

// Shorthand for the many table cells and line pieces below that are built from whole numbers.
std::string Number(int n) { return std::to_string(n); }

// Characters as a reader sees them (every character a record holds is one column wide).
std::size_t Width(std::string_view utf8) {
  // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 are the ones that start a
  // character. "Flèches" is 8 bytes but 7 columns, since the second byte of "è" is passed over.
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A table of text cells; align holds an 'l' for each column aligned left, the others
// are aligned right.
class TextTable {
 public:
  // A column past the end of align is aligned right, so "rl" covers a table with any number of
  // week columns after the second.
  explicit TextTable(std::string align) : align_(std::move(align)) {}
  // Takes the row by value: a caller that needs it again passes a copy, the others move theirs in.
  void Add(std::vector<std::string> row) {
    // Rows may differ in length; widths_ grows to the longest, so each cell of a stored row has a
    // width.
    if (widths_.size() < row.size()) widths_.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths_[i] = std::max(widths_[i], Width(row[i]));
    rows_.push_back(std::move(row));
  }
  // Padding depends on the widest cell of the whole column, so call this after the last Add; a row
  // added later could widen columns already written.
  void Write(std::ostream& out) const {
    for (const auto& row : rows_) {
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i) {
        // Cannot go below zero, because Add raised widths_[i] to at least the width of this cell.
        const std::string pad(widths_[i] - Width(row[i]), ' ');
        // Two blanks stand between columns. In a column 5 wide, "7" becomes "    7" when aligned
        // right and "7    " when aligned left. The blanks this leaves at the end of a line are cut
        // afterwards.
        line += (i == 0 ? "" : "  ") + (i < align_.size() && align_[i] == 'l' ? row[i] + pad : pad + row[i]);
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out << line << "\n";
    }
  }

 private:
  std::string align_;
  std::vector<std::size_t> widths_;
  std::vector<std::vector<std::string>> rows_;
};

// One week's cell: 250, 40 and 290 give "250+40=290", or "(250+40=290)" when the week does not
// count. The net is printed as stored, not added up here.
std::string WeekText(const SeasonWeekScore& week) {
  // Asked before the numbers are looked at, so a week shot with a score of 0 still shows its
  // numbers and not a dash.
  if (!week.shot) return "-";
  const std::string text = Number(week.gross) + "+" + Number(week.handicap) + "=" + Number(week.net);
  return week.counted ? text : "(" + text + ")";
}

void WriteTitle(std::ostream& out, const std::string& title) {
  // The underline is measured in characters rather than bytes, so an accented title does not get a
  // line that is too long.
  out << "\n" << title << "\n" << std::string(Width(title), '=') << "\n";
}

}  // namespace

// Eight fixed columns and then three for each week, numbered from 1: two weeks give 14 columns,
// the last being week2_net. WriteSeasonCsv fills its rows by position, so a change of order here
// must be made there too.
std::vector<std::string> SeasonCsvColumns(int week_count) {
  std::vector<std::string> names = {"category", "class", "place", "name", "club", "team", "total", "weeks_shot"};
  for (int w = 1; w <= week_count; ++w) {
    for (const char* part : {"_gross", "_handicap", "_net"}) names.push_back("week" + Number(w) + part);
  }
  return names;
}

// Archers and teams share one set of columns. The category and class are repeated on each archer's
// row, so a row can be read without the ones around it.
void WriteSeasonCsv(std::ostream& out, const Season& season) {
  text::WriteCsvRecord(out, SeasonCsvColumns(season.week_count));
  for (const SeasonTable& table : season.tables) {
    for (const SeasonArcher& archer : table.archers) {
      std::vector<std::string> row = {text::TrimRight(CategoryName(table.category)),
                                      text::TrimRight(ClassName(table.bow_class)),
                                      Number(archer.place),
                                      CleanUtf8(archer.name),
                                      CleanUtf8(archer.club),
                                      CleanUtf8(archer.team),
                                      Number(archer.total),
                                      Number(archer.weeks_shot)};
      // The cells land under the right headings only when archer.weeks has one entry for each week
      // of week_count, in order.
      for (const SeasonWeekScore& week : archer.weeks) {
        // A week not shot leaves its three cells empty, which keeps it apart from a score of 0.
        for (const int value : {week.gross, week.handicap, week.net}) row.push_back(week.shot ? Number(value) : "");
      }
      text::WriteCsvRecord(out, row);
    }
  }
  for (const SeasonTeam& team : season.teams) {
    // "TEAM" in the category column marks these rows. Class and club stay empty, and the team's
    // name goes under both name and team. The eighth cell, weeks_shot, follows once the weeks have
    // been gone through.
    std::vector<std::string> row = {"TEAM", "", Number(team.place), CleanUtf8(team.name), "", CleanUtf8(team.name),
                                    Number(team.total)};
    int weeks_shot = 0;
    // Kept aside because weeks_shot comes before the week cells in the record but is known only
    // after the loop.
    std::vector<std::string> weeks;
    for (std::size_t w = 0; w < team.weeks.size(); ++w) {
      // The team's number for a week cannot tell a 0 from a week nobody shot, so the members are
      // asked. Each member's weeks must reach as far as team.weeks, as both are indexed by w.
      const bool shot = std::any_of(team.members.begin(), team.members.end(),
                                    [w](const SeasonTeamMember& m) { return m.weeks[w].shot; });
      weeks_shot += shot ? 1 : 0;
      // Gross and handicap are left empty for a team; its week's score goes in the net column.
      weeks.insert(weeks.end(), {"", "", shot ? Number(team.weeks[w]) : ""});
    }
    row.push_back(Number(weeks_shot));
    row.insert(row.end(), weeks.begin(), weeks.end());
    text::WriteCsvRecord(out, row);
  }
}

// Writes the heading, a line of contents, one table for each season table, then the teams with
// their members. Empty heading parts are left out, except the title, whose line is written
// regardless.
void WriteSeasonText(std::ostream& out, const Season& season, const SeasonHeading& heading) {
  if (!heading.club_name.empty()) out << CleanUtf8(heading.club_name) << "\n";
  out << CleanUtf8(heading.title) << "\n";
  out << "After week " << season.week_count << (heading.date.empty() ? "" : ", " + CleanUtf8(heading.date)) << "\n";
  if (!heading.rules.empty()) out << CleanUtf8(heading.rules) << "\n";
  out << "\n";
  if (season.tables.empty() && season.teams.empty()) {
    out << "No archer has shot yet.\n";
    return;
  }
  // One line naming each table with its number of rows, joined by ", ". The separator depends on
  // whether anything is there yet, so it also comes out right when there are only teams.
  std::string contents;
  for (const SeasonTable& table : season.tables) {
    contents += (contents.empty() ? "" : ", ") + SeasonTableTitle(table) + " (" + Number(static_cast<int>(table.archers.size())) + ")";
  }
  if (!season.teams.empty()) {
    contents += (contents.empty() ? "" : ", ") + std::string("Teams (") + Number(static_cast<int>(season.teams.size())) + ")";
  }
  out << contents << "\n";
  if (!season.tables.empty()) {
    out << "A week is gross+handicap=net; in brackets when it does not count.\n";
  }

  std::vector<std::string> head = {"Place", "Name", "Club", "Total", "Weeks"};
  for (int w = 1; w <= season.week_count; ++w) head.push_back("W" + Number(w));
  for (const SeasonTable& table : season.tables) {
    // A new TextTable each time, so column widths are fitted to one table and not carried over to
    // the next. Place is aligned right, name and club left, and the numbers after them right.
    TextTable text("rll");
    // Copies head, which the next table needs again.
    text.Add(head);
    for (const SeasonArcher& archer : table.archers) {
      std::vector<std::string> row = {Number(archer.place), CleanUtf8(archer.name), CleanUtf8(archer.club),
                                      Number(archer.total), Number(archer.weeks_shot)};
      for (const SeasonWeekScore& week : archer.weeks) row.push_back(WeekText(week));
      text.Add(std::move(row));
    }
    WriteTitle(out, SeasonTableTitle(table));
    text.Write(out);
  }
  if (season.teams.empty()) return;
  TextTable text("rl");
  std::vector<std::string> team_head = {"Place", "Team", "Total"};
  for (int w = 1; w <= season.week_count; ++w) team_head.push_back("W" + Number(w));
  text.Add(team_head);
  for (const SeasonTeam& team : season.teams) {
    std::vector<std::string> row = {Number(team.place), CleanUtf8(team.name), Number(team.total)};
    for (std::size_t w = 0; w < team.weeks.size(); ++w) {
      const bool shot = std::any_of(team.members.begin(), team.members.end(),
                                    [w](const SeasonTeamMember& m) { return m.weeks[w].shot; });
      // As in the CSV, a week no member shot is told apart from a score of 0, here by a dash.
      row.push_back(shot ? Number(team.weeks[w]) : "-");
    }
    text.Add(std::move(row));
  }
  WriteTitle(out, "Teams");
  text.Write(out);
  out << "\n";
  // A second pass over the teams lists the members below the table, which shows only team scores.
  // The "(not shot)" mark comes from the member's own flag, not from the flags of single weeks.
  for (const SeasonTeam& team : season.teams) {
    std::string members;
    for (const SeasonTeamMember& member : team.members) {
      members += (members.empty() ? "" : "; ") + CleanUtf8(member.name) + (member.shot ? "" : " (not shot)");
    }
    out << CleanUtf8(team.name) << ": " << members << "\n";
  }
}

}  // namespace participant
