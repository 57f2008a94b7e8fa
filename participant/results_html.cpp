// The results page: one standalone HTML file (styles and charts inline, no script).
//
// The markup is also well-formed XML (every element closed, only the five XML
// character references), so any parser reads it the same way.
#include <algorithm>
#include <map>
#include <string>

#include "participant/results_writers.h"

namespace participant {
namespace {

constexpr std::string_view kStyle = R"(
:root { color-scheme: light; }
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
  margin: 0 auto; max-width: 60rem; padding: 1rem 1.25rem; line-height: 1.4; color: #1b1b1b; background: #fff; }
header p { margin: 0; }
.club { font-weight: 600; color: #2b5d8a; letter-spacing: .02em; }
h1 { font-size: 1.8rem; margin: .15rem 0; }
.date { color: #555; }
nav { margin: 1rem 0 1.5rem; padding: .5rem 0; border-top: 1px solid #ccc; border-bottom: 1px solid #ccc; }
nav a { white-space: nowrap; margin-right: .9rem; color: #2b5d8a; }
section { margin: 0 0 2.5rem; }
h2 { font-size: 1.3rem; margin: 0 0 .4rem; padding-bottom: .2rem; border-bottom: 2px solid #2b5d8a; }
svg.strip { display: block; width: 100%; max-width: 34rem; height: auto; margin: .3rem 0 .6rem; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; font-variant-numeric: tabular-nums; }
th.place { width: 3.6rem; }
th.round { width: 3.2rem; }
th.total { width: 4.2rem; }
th, td { padding: .3rem .5rem; text-align: left; border-bottom: 1px solid #ddd; vertical-align: top; }
th { background: #eef3f8; font-weight: 600; }
abbr { text-decoration: none; }
.num { text-align: right; }
td.total { font-weight: 700; }
tbody tr:nth-child(even) { background: #f8f8f8; }
p.none { color: #555; }
p.context { display: none; }
@media (max-width: 30rem) {
  body { padding: .6rem; font-size: 15px; }
  h1 { font-size: 1.45rem; }
  th, td { padding: .25rem .3rem; }
  th.place { width: 2.6rem; }
  .round { display: none; }
}
@page { margin: 14mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  th.place { width: 3rem; }
  th.round { width: 2.8rem; }
  th.total { width: 3.4rem; }
  nav { display: none; }
  section { break-before: page; margin: 0; }
  section:first-of-type { break-before: auto; }
  section + section p.context { display: block; margin: 0 0 .6rem; color: #555; font-size: 9pt; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
  .scroll { overflow: visible; }
  tbody tr:nth-child(even), th { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

std::string Number(int n) { return std::to_string(n); }

// The ends of the chart's axis: round numbers around the totals, the step the smallest
// of 1, 2, 5, 10, 20, 50, ... that spans them in at most five steps; a single total
// stands in the middle of an axis ten either side.
std::pair<int, int> AxisEnds(int lowest, int highest) {
  if (lowest == highest) return {lowest - 10, highest + 10};
  for (int step = 1;; step *= 10) {
    for (const int s : {step, 2 * step, 5 * step}) {
      const int low = lowest / s * s;  // totals here are above 0
      const int high = (highest + s - 1) / s * s;
      if ((high - low) / s <= 5) return {low, high};
    }
  }
}

// A strip of dots, one per participant at its total. Equal totals stack upwards; the
// first three places are coloured. Each dot names its participant on hover.
void WriteStrip(std::ostream& out, const ResultTable& table) {
  const auto ends = AxisEnds(table.entries.back().record.TotalScore(), table.entries.front().record.TotalScore());
  // Named copies: clang 14 lets no lambda capture a structured binding.
  const int low = ends.first;
  const int high = ends.second;
  constexpr int kLeft = 16;
  constexpr int kWidth = 328;  // of the axis
  constexpr int kBase = 30;    // the axis's height in the picture
  const auto x_of = [&](int total) { return kLeft + (total - low) * kWidth / (high - low); };

  const std::string label = "Totals of " + TableTitle(table) + ": " + Number(static_cast<int>(table.entries.size())) +
                            (table.entries.size() == 1 ? " participant" : " participants") + " from " +
                            Number(table.entries.back().record.TotalScore()) + " to " +
                            Number(table.entries.front().record.TotalScore());
  out << "<svg class=\"strip\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 360 52\" role=\"img\" "
         "aria-label=\""
      << HtmlEscaped(label) << "\">\n";
  out << "<title>" << HtmlEscaped(label) << "</title>\n";
  out << "<line x1=\"" << kLeft << "\" y1=\"" << kBase + 6 << "\" x2=\"" << kLeft + kWidth << "\" y2=\"" << kBase + 6
      << "\" stroke=\"#999\" stroke-width=\"1\" />\n";
  for (const int tick : {low, (low + high) / 2, high}) {
    out << "<line x1=\"" << x_of(tick) << "\" y1=\"" << kBase + 4 << "\" x2=\"" << x_of(tick) << "\" y2=\""
        << kBase + 9 << "\" stroke=\"#999\" stroke-width=\"1\" />"
        << "<text x=\"" << x_of(tick) << "\" y=\"" << kBase + 20
        << "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#555\">" << tick << "</text>\n";
  }
  std::map<int, int> stacked;  // total -> dots already drawn there
  // Lowest first, so the leaders are drawn on top.
  for (auto entry = table.entries.rbegin(); entry != table.entries.rend(); ++entry) {
    const int total = entry->record.TotalScore();
    const int level = std::min(stacked[total]++, 3);
    const char* fill = entry->place == 1   ? "#d4a017"
                       : entry->place == 2 ? "#8f9aa3"
                       : entry->place == 3 ? "#b8734a"
                                           : "#2b5d8a";
    out << "<circle cx=\"" << x_of(total) << "\" cy=\"" << kBase - level * 8 << "\" r=\"4\" fill=\"" << fill
        << "\" fill-opacity=\"0.85\"><title>" << HtmlEscaped(ResultName(entry->record)) << ": " << total
        << "</title></circle>\n";
  }
  out << "</svg>\n";
}

// context: the club, title and date, printed above every table but the first (which
// has the page's heading above it).
void WriteTable(std::ostream& out, const ResultTable& table, const std::string& context) {
  const std::string title = TableTitle(table);
  out << "<section id=\"" << TableAnchor(table) << "\">\n<p class=\"context\">" << HtmlEscaped(context)
      << "</p>\n<h2>" << HtmlEscaped(title) << "</h2>\n";
  WriteStrip(out, table);
  out << "<div class=\"scroll\"><table>\n<thead><tr><th class=\"num place\">Place</th><th>Name</th><th>Club</th>";
  for (int round = 1; round <= 4; ++round) {
    out << "<th class=\"num round\"><abbr title=\"Round " << round << "\">R" << round << "</abbr></th>";
  }
  out << "<th class=\"num total\">Total</th></tr></thead>\n<tbody>\n";
  for (const ResultEntry& entry : table.entries) {
    const ParticipantRecord& r = entry.record;
    out << "<tr><td class=\"num\">" << entry.place << "</td><td>" << HtmlEscaped(ResultName(r)) << "</td><td>"
        << HtmlEscaped(ResultClub(r)) << "</td>";
    for (int round = 1; round <= 4; ++round) out << "<td class=\"num round\">" << r.Score(round) << "</td>";
    out << "<td class=\"num total\">" << r.TotalScore() << "</td></tr>\n";
  }
  out << "</tbody>\n</table></div>\n</section>\n";
}

}  // namespace

std::string TableAnchor(const ResultTable& table) {
  std::string anchor = CategoryTitle(table.category) + "-" + ClassTitle(table.bow_class);
  for (char& c : anchor) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return anchor;
}

std::string_view ResultsPageStyle() { return kStyle; }

std::string HtmlEscaped(std::string_view utf8) {
  const std::string clean = CleanUtf8(utf8);
  std::string out;
  out.reserve(clean.size());
  for (const char c : clean) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

void WriteResultsHtml(std::ostream& out, const Results& results, const ResultsHeading& heading) {
  std::string page_title = heading.title;
  if (!heading.club_name.empty()) page_title = heading.club_name + " \u2013 " + page_title;
  if (!heading.date.empty()) page_title += " \u2013 " + heading.date;

  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
      << "<title>" << HtmlEscaped(page_title) << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<header>\n";
  if (!heading.club_name.empty()) out << "<p class=\"club\">" << HtmlEscaped(heading.club_name) << "</p>\n";
  out << "<h1>" << HtmlEscaped(heading.title) << "</h1>\n";
  if (!heading.date.empty()) out << "<p class=\"date\">" << HtmlEscaped(heading.date) << "</p>\n";
  out << "</header>\n";

  if (results.tables.empty()) {
    out << "<main>\n<p class=\"none\">No participant has a total above 0 yet.</p>\n</main>\n";
  } else {
    out << "<nav aria-label=\"Contents\">";
    for (const ResultTable& table : results.tables) {
      out << "<a href=\"#" << TableAnchor(table) << "\">" << HtmlEscaped(TableTitle(table)) << "</a> ";
    }
    out << "</nav>\n<main>\n";
    for (const ResultTable& table : results.tables) WriteTable(out, table, page_title);
    out << "</main>\n";
  }
  out << "</body>\n</html>\n";
}

}  // namespace participant
