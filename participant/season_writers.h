// A season's standings (season.h) written for people, as the results are
// (results_writers.h): a web page, a CSV file, and plain text for e-mail. All UTF-8.
//
//   html  one standalone page of the results page's kind: no script, nothing fetched.
//         The club's name, the title, the weeks and the date at the top, the rules in a
//         sentence, a contents line linking every table; per category and class a table
//         (place, name with the club beneath, season total, weeks shot, then each week's
//         net with gross + handicap beneath, the weeks that do not count struck out);
//         the teams (place, team with its members beneath, total, each week's score).
//         On a phone the place and name stay while the weeks scroll sideways; printed,
//         landscape, every table on a page of its own with its headings repeated.
//   csv   one row per archer: category, class, place, name, club, team, total,
//         weeks_shot, then weekN_gross, weekN_handicap, weekN_net for each week (empty
//         for a week not shot); then one row per team with category TEAM, its name, its
//         total, the weeks any member shot, and its week scores in weekN_net. CRLF ends.
//   text  the tables as aligned plain text, a week as gross+handicap=net, in brackets
//         when it does not count.
//
// Texts from the weeks' records, the rules and the caller are cleaned and escaped as the
// results' are (CleanUtf8, HtmlEscaped).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "participant/season.h"

namespace participant {

struct SeasonHeading {
  std::string club_name;  // empty: no club line
  std::string title = "Season standings";
  std::string date;       // empty: no date
  std::string rules;      // DescribeSeasonRules; empty: no rules line
};

void WriteSeasonHtml(std::ostream& out, const Season& season, const SeasonHeading& heading);
void WriteSeasonCsv(std::ostream& out, const Season& season);
void WriteSeasonText(std::ostream& out, const Season& season, const SeasonHeading& heading);

// The header row of the CSV file for a season of week_count weeks.
std::vector<std::string> SeasonCsvColumns(int week_count);

}  // namespace participant
