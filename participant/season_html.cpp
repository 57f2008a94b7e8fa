// The season's standings as one standalone page, on the results page's style sheet with
// the season's own rules added. Well-formed XML too, as the results page is.
#include <string>

#include "participant/results_writers.h"
#include "participant/season_writers.h"

namespace participant {
namespace {

// Added to the results page's style: the standings are wider than a result (a column a
// week), so their tables take the room they need and scroll on a phone with the place
// and the name held at the left; printed, the page turns to landscape.
constexpr std::string_view kSeasonStyle = R"(
body { max-width: 92rem; }
header, nav { max-width: 60rem; }
p.rules { color: #444; margin: .35rem 0 0; max-width: 46rem; }
table.standings { table-layout: auto; width: max-content; min-width: 100%; }
table.standings th, table.standings td { white-space: nowrap; }
table.standings th.place, table.standings td.place { width: 2.6rem; min-width: 2.6rem; max-width: 2.6rem; }
table.standings .who { min-width: 9rem; max-width: 14rem; white-space: normal; }
table.standings .total { width: 3.6rem; }
table.standings .shot { width: 2.6rem; }
table.standings .week { width: 3rem; padding-left: .3rem; padding-right: .3rem; text-align: right; }
.who small, .week small { display: block; color: #666; font-size: .75rem; font-weight: 400; }
.week .net { font-weight: 600; }
.week.dropped .net { color: #888; font-weight: 400; text-decoration: line-through; }
.week.none { color: #aaa; }
.member.absent { color: #888; font-style: italic; }
td.place, td.who { background: #fff; }
tbody tr:nth-child(even) td.place, tbody tr:nth-child(even) td.who { background: #f8f8f8; }
thead th.place, thead th.who { background: #eef3f8; }
.place, .who { position: sticky; z-index: 1; }
.place { left: 0; }
.who { left: 2.6rem; box-shadow: 1px 0 0 #ddd; }
@media (max-width: 30rem) {
  table.standings .who { min-width: 7.5rem; max-width: 9rem; }
}
@page { size: landscape; }
@media print {
  table.standings { width: 100%; font-size: 8.5pt; }
  .place, .who { position: static; box-shadow: none; }
  table.standings .who { max-width: none; }
  .week small, .who small { font-size: 7pt; }
}
)";

std::string Number(int n) { return std::to_string(n); }

// Both tables take their week columns from here. Headings count from 1 while the weeks vectors
// count from 0, so the column headed W3 shows weeks[2]. A week_count of 0 gives an empty string
// and a table without week columns.
std::string WeekHeadings(int week_count) {
  std::string text;
  for (int w = 1; w <= week_count; ++w) {
    text += "<th class=\"num week\"><abbr title=\"Week " + Number(w) + "\">W" + Number(w) + "</abbr></th>";
  }
  return text;
}

// Writes exactly one td on either path, which keeps a row's cells under their headings. A counted
// week of gross 250 and handicap 24 shows 274 with 250+24 in small type beneath it.
void WriteWeekCell(std::ostream& out, const SeasonWeekScore& week) {
  // This test has to come first: a week not shot also has counted false, so it would otherwise
  // appear as a struck-out 0 with 0+0 below.
  if (!week.shot) {
    out << "<td class=\"week none\" title=\"not shot\">\u2013</td>";
    return;
  }
  out << "<td class=\"week" << (week.counted ? "" : " dropped") << "\""
      << (week.counted ? "" : " title=\"does not count\"") << "><span class=\"net\">" << week.net
      << "</span><small>" << week.gross << "+" << week.handicap << "</small></td>";
}

// Writes the rows in the order they arrive; ranking and places were settled in ComputeSeason. The
// section id comes from the same SeasonTableAnchor call as the link in the contents, so the two
// must stay in step.
void WriteArchers(std::ostream& out, const SeasonTable& table, int week_count, const std::string& context) {
  out << "<section id=\"" << SeasonTableAnchor(table) << "\">\n<p class=\"context\">" << HtmlEscaped(context)
      << "</p>\n<h2>" << HtmlEscaped(SeasonTableTitle(table)) << "</h2>\n";
  out << "<div class=\"scroll\"><table class=\"standings\">\n<thead><tr><th class=\"num place\">Place</th>"
         "<th class=\"who\">Name</th><th class=\"num total\">Total</th>"
         "<th class=\"num shot\"><abbr title=\"Weeks shot\">Weeks</abbr></th>"
      << WeekHeadings(week_count) << "</tr></thead>\n<tbody>\n";
  for (const SeasonArcher& archer : table.archers) {
    out << "<tr><td class=\"num place\">" << archer.place << "</td><td class=\"who\">" << HtmlEscaped(archer.name);
    if (!archer.club.empty()) out << "<small>" << HtmlEscaped(archer.club) << "</small>";
    out << "</td><td class=\"num total\">" << archer.total << "</td><td class=\"num shot\">" << archer.weeks_shot
        << "</td>";
    // ComputeSeason sizes each archer's weeks to week_count, unshot weeks included, so the cells
    // match WeekHeadings without padding.
    for (const SeasonWeekScore& week : archer.weeks) WriteWeekCell(out, week);
    out << "</tr>\n";
  }
  out << "</tbody>\n</table></div>\n</section>\n";
}

// Unlike the archers' table this one has no column for weeks shot, and the members are listed in
// small type inside the team's name cell. The fixed id is what the Teams link in the contents
// points to.
void WriteTeams(std::ostream& out, const Season& season, const std::string& context) {
  out << "<section id=\"teams\">\n<p class=\"context\">" << HtmlEscaped(context) << "</p>\n<h2>Teams</h2>\n";
  out << "<div class=\"scroll\"><table class=\"standings\">\n<thead><tr><th class=\"num place\">Place</th>"
         "<th class=\"who\">Team</th><th class=\"num total\">Total</th>"
      << WeekHeadings(season.week_count) << "</tr></thead>\n<tbody>\n";
  for (const SeasonTeam& team : season.teams) {
    out << "<tr><td class=\"num place\">" << team.place << "</td><td class=\"who\">" << HtmlEscaped(team.name)
        << "<small>";
    for (std::size_t i = 0; i < team.members.size(); ++i) {
      const SeasonTeamMember& member = team.members[i];
      // Names have a comma inside them, as in SMITH, JOHN, so a semicolon separates the members.
      // The shot flag here covers the whole season: a member who missed only some weeks is not
      // marked.
      out << (i == 0 ? "" : "; ") << "<span class=\"member" << (member.shot ? "" : " absent") << "\">"
          << HtmlEscaped(member.name) << (member.shot ? "" : " (not shot)") << "</span>";
    }
    out << "</small></td><td class=\"num total\">" << team.total << "</td>";
    for (std::size_t w = 0; w < team.weeks.size(); ++w) {
      // Who counted that week, for a reader who points at the score.
      std::string counted;
      for (const SeasonTeamMember& member : team.members) {
        // Indexing by the team's week is valid because ScoreTeam gives every member week_count
        // entries, even one who never shot. The nets collected here add up to the team's score:
        // 274 and 260 stand behind a 534.
        if (member.weeks[w].counted) {
          counted += (counted.empty() ? "" : ", ") + member.name + " " + Number(member.weeks[w].net);
        }
      }
      // The dash depends on no member having counted, not on the score being 0.
      if (counted.empty()) {
        out << "<td class=\"week none\" title=\"no member shot\">\u2013</td>";
      } else {
        out << "<td class=\"week\" title=\"" << HtmlEscaped(counted) << "\"><span class=\"net\">" << team.weeks[w]
            << "</span></td>";
      }
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table></div>\n</section>\n";
}

}  // namespace

// The texts are joined raw and escaped once, where they are written; escaping them earlier would
// escape them twice.
void WriteSeasonHtml(std::ostream& out, const Season& season, const SeasonHeading& heading) {
  std::string page_title = heading.title;
  if (!heading.club_name.empty()) page_title = heading.club_name + " \u2013 " + page_title;
  std::string when = "After week " + Number(season.week_count);
  if (!heading.date.empty()) when += " \u00b7 " + heading.date;
  // With club Red Hawks, title League and date 1 May, week 5 gives: Red Hawks – League – After
  // week 5 · 1 May. An empty club or date drops out together with its separator.
  const std::string context = page_title + " \u2013 " + when;

  // The season's rules follow the results page's so that they win where selectors weigh the same.
  // Both go out unescaped, so a less-than sign or an ampersand in kSeasonStyle would stop the page
  // being well-formed XML; the meta tags close themselves for the same reason.
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
      << "<title>" << HtmlEscaped(page_title) << "</title>\n<style>" << ResultsPageStyle() << kSeasonStyle
      << "</style>\n</head>\n<body>\n<header>\n";
  if (!heading.club_name.empty()) out << "<p class=\"club\">" << HtmlEscaped(heading.club_name) << "</p>\n";
  out << "<h1>" << HtmlEscaped(heading.title) << "</h1>\n<p class=\"date\">" << HtmlEscaped(when) << "</p>\n";
  if (!heading.rules.empty()) out << "<p class=\"rules\">" << HtmlEscaped(heading.rules) << "</p>\n";
  out << "</header>\n";

  // Teams alone are enough for the full page: ComputeSeason lists every team of the rules even
  // when nobody has shot. This branch returns early, so it must close main, body and html itself.
  if (season.tables.empty() && season.teams.empty()) {
    out << "<main>\n<p class=\"none\">No archer has shot yet.</p>\n</main>\n</body>\n</html>\n";
    return;
  }
  out << "<nav aria-label=\"Contents\">";
  for (const SeasonTable& table : season.tables) {
    out << "<a href=\"#" << SeasonTableAnchor(table) << "\">" << HtmlEscaped(SeasonTableTitle(table)) << "</a> ";
  }
  if (!season.teams.empty()) out << "<a href=\"#teams\">Teams</a> ";
  out << "</nav>\n<main>\n";
  for (const SeasonTable& table : season.tables) WriteArchers(out, table, season.week_count, context);
  if (!season.teams.empty()) WriteTeams(out, season, context);
  out << "</main>\n</body>\n</html>\n";
}

}  // namespace participant
