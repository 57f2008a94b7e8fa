// The results page: one standalone HTML file (styles and charts inline; a script only
// in the live form that archery-tool serve gives).
//
// The markup is also well-formed XML (every element closed, only the five XML
// character references), so any parser reads it the same way.
#include <string>

#include "participant/results_chart.h"
#include "participant/results_writers.h"

namespace participant {
namespace {

// Writes the ranked tables as one HTML page, with the style sheet inline and, when a LivePage is
// given, a script at the end of the body. WriteResultsHtml over a ResultsSource does the work:
// head and heading, a contents line built from the table summaries, then WriteTable for one table
// after another, which pulls the entries through a callback. The overload for a Results in memory
// wraps it in a source and takes the same path. Section ids and contents links both come from
// TableAnchor, so they match. Record and heading texts pass through HtmlEscaped; style and script
// are written raw.
constexpr std::string_view kStyle = R"(
:root { color-scheme: light; }
html { overflow-anchor: none; }
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
  margin: 0 auto; max-width: 60rem; padding: 1rem 1.25rem 3.5rem; line-height: 1.4; color: #1b1b1b; background: #fff; }
header p { margin: 0; }
.club { font-weight: 600; color: #2b5d8a; letter-spacing: .02em; }
h1 { font-size: 1.8rem; margin: .15rem 0; }
.date { color: #555; }
header p.live { color: #555; font-size: .85rem; margin-top: .3rem; }
nav { margin: 1rem 0 1.5rem; padding: .5rem 0; border-top: 1px solid #ccc; border-bottom: 1px solid #ccc; }
nav a { white-space: nowrap; margin-right: .9rem; color: #2b5d8a; }
section { margin: 0 0 2.5rem; }
h2 { font-size: 1.3rem; margin: 0 0 .4rem; padding-bottom: .2rem; border-bottom: 2px solid #2b5d8a; }
svg.chart { display: block; width: 100%; max-width: 34rem; height: auto; margin: .3rem 0 .6rem; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; font-variant-numeric: tabular-nums; }
th.place { width: 3.6rem; }
th.round { width: 3.2rem; }
th.total { width: 4.2rem; }
th, td { padding: .3rem .5rem; text-align: left; border-bottom: 1px solid #ddd; vertical-align: top; }
th { background: #eef3f8; font-weight: 600; }
thead tr.caption { display: none; }
abbr { text-decoration: none; }
.num { text-align: right; }
td.total { font-weight: 700; }
tbody tr:nth-child(even) { background: #f8f8f8; }
p.none { color: #555; }
p.context { display: none; }
p.to-contents { position: fixed; right: 1rem; bottom: 1rem; margin: 0; }
p.to-contents a { display: inline-block; padding: .35rem .8rem; border-radius: 1rem; background: #2b5d8a; color: #fff;
  text-decoration: none; font-size: .9rem; box-shadow: 0 1px 4px rgba(0, 0, 0, .35); }
@media (max-width: 30rem) {
  body { padding: .6rem .6rem 3.5rem; font-size: 15px; }
  h1 { font-size: 1.45rem; }
  th, td { padding: .25rem .3rem; }
  th.place { width: 2.6rem; }
  .round { display: none; }
}
@page {
  margin: 14mm 14mm 16mm;
  @bottom-right { content: "Page " counter(page) " of " counter(pages); font-size: 9pt; color: #555; }
}
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  th.place { width: 3rem; }
  th.round { width: 2.8rem; }
  th.total { width: 3.4rem; }
  nav, p.to-contents, header p.live { display: none; }
  section { break-before: page; margin: 0; }
  section:first-of-type { break-before: auto; }
  section + section p.context { display: block; margin: 0 0 .6rem; color: #555; font-size: 9pt; }
  section.captioned h2 { display: none; }
  thead { display: table-header-group; }
  thead tr.caption { display: table-row; }
  thead tr.caption th { background: none; font-size: 13pt; font-weight: 700; padding: 0 0 .2rem;
    border-bottom: 2px solid #2b5d8a; }
  tr { break-inside: avoid; }
  .scroll { overflow: visible; }
  tbody tr:nth-child(even), th { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

// The live page's script (archery-tool serve): every few seconds it asks the server for
// the page with the change mark it shows (If-None-Match); the server answers 304 while
// nothing changed. A newer page is parsed and its parts put in place of the old ones
// without a reload, the reader kept at the same part of the page. The CDATA markers
// (JavaScript comments to a browser) keep the page well-formed XML around its && and <.
constexpr std::string_view kScriptStart = R"(//<![CDATA[
(() => {
)";
// Closes and calls the arrow function that kScriptStart opens. That function is what lets a
// script's own part leave early with a return, as kScript does when the poll interval is not above
// 0; at the top level of a script a return is a syntax error.
constexpr std::string_view kScriptEnd = R"(})();
//]]>
)";

// The part the page and the board share: every poll ms it asks the server for the page
// (If-None-Match: the version it holds) and hands a page of another data-version to
// fresh(page, mark); answered(status) after each answer, 0 when none came.
constexpr std::string_view kWatch = R"(  const watch = (version, poll, fresh, answered) => {
    const check = async () => {
      try {
        const answer = await fetch(location.pathname, { cache: 'no-store', headers: { 'If-None-Match': '"' + version + '"' } });
        if (answer.status === 200) {
          const page = new DOMParser().parseFromString(await answer.text(), 'text/html');
          const mark = page.body.dataset.version;
          if (mark && mark !== version) {
            version = mark;
            fresh(page, mark);
          }
        }
        answered(answer.status);
      } catch (e) {
        answered(0);
      }
      setTimeout(check, poll);
    };
    setTimeout(check, poll);
  };
)";

// swap() throws away all children of the body, so three things are put back afterwards: the
// running script element, the version mark on the body and the status text, which arrives empty in
// a fetched page. The reader's place is kept by difference: if the part in view stood 40 px below
// the window's top before and 140 px after, the window scrolls by 100. The callback sets version
// and shown before it calls swap(), because swap() writes both into the new page.
constexpr std::string_view kScript = R"(  const body = document.body;
  const poll = Number(body.dataset.poll) * 1000;
  if (!(poll > 0)) return;
  const self = document.currentScript;
  let version = body.dataset.version;
  let shown = 'Live: the page updates by itself';
  const say = (text) => { const s = document.getElementById('live'); if (s) s.textContent = text; };
  const clock = () => new Date().toLocaleTimeString();
  // The first part still in view and how far its top stands from the window's top.
  const place = () => {
    for (const part of document.querySelectorAll('body > [id], main > section[id]')) {
      const box = part.getBoundingClientRect();
      if (box.bottom > 0) return { id: part.id, top: box.top };
    }
    return null;
  };
  const swap = (fresh) => {
    const here = place();
    for (const script of fresh.body.querySelectorAll('script')) script.remove();
    document.title = fresh.title;
    body.replaceChildren(...fresh.body.childNodes);
    if (self) body.append(self);
    body.dataset.version = version;
    say(shown);  // before the place is measured again: the status line is above it
    const again = here && document.getElementById(here.id);
    if (again) window.scrollBy(0, again.getBoundingClientRect().top - here.top);
  };
  say(shown);
  watch(version, poll, (fresh, mark) => {
    version = mark;
    shown = 'Live: updated ' + clock();
    swap(fresh);
  }, (status) => {
    say(status === 200 || status === 304 ? shown
        : status ? 'Live: the server answered ' + status + '; trying again'
        : 'Live: no answer from the server; trying again');
  });
)";

// context: the club, title and date, printed above every table but the first (which
// has the page's heading above it). Printed, the table's name stands in its first head
// row, so that every page a long table runs over names it above its column headings.
bool WriteTable(std::ostream& out, ResultsSource& source, std::size_t i, const std::string& context) {
  // The index i must name the same table to Tables() and to Entries(): the summary supplies the
  // title and the chart, the entries supply the rows.
  const TableSummary& table = source.Tables()[i];
  // Escaped once and written twice, as the section's heading and as the caption row of the table
  // head. The style sheet shows the heading on screen and the caption row in print.
  const std::string title = HtmlEscaped(TableTitle(table.category, table.bow_class));
  // The print rules hide the heading of a section of class captioned, so a section may carry that
  // class only if its table has the caption row to stand in for it.
  out << "<section id=\"" << TableAnchor(table.category, table.bow_class) << "\" class=\"captioned\">\n<p class=\"context\">"
      << HtmlEscaped(context) << "</p>\n<h2>" << title << "</h2>\n";
  // Drawn from the summary, before any entry is asked for, so the entries are passed through once,
  // for the rows below.
  WriteTotalsChart(out, table);
  out << "<div class=\"scroll\"><table>\n<thead><tr class=\"caption\"><th colspan=\"8\">" << title
      << "</th></tr>\n<tr><th class=\"num place\">Place</th><th>Name</th><th>Club</th>";
  for (int round = 1; round <= 4; ++round) {
    // Both the head cell and the score cells below carry the class round. Narrow screens hide that
    // class, and a cell without it would shift the columns against each other.
    out << "<th class=\"num round\"><abbr title=\"Round " << round << "\">R" << round << "</abbr></th>";
  }
  out << "<th class=\"num total\">Total</th></tr></thead>\n<tbody>\n";
  // The rows go straight to the stream as the source hands them over, so no list of them is built
  // here. The result tells whether the source could give them all.
  const bool whole = source.Entries(i, [&out](const ResultEntry& entry) {
    const ParticipantRecord& r = entry.record;
    out << "<tr><td class=\"num\">" << entry.place << "</td><td>" << HtmlEscaped(ResultName(r)) << "</td><td>"
        << HtmlEscaped(ResultClub(r)) << "</td>";
    for (int round = 1; round <= 4; ++round) out << "<td class=\"num round\">" << r.Score(round) << "</td>";
    out << "<td class=\"num total\">" << r.TotalScore() << "</td></tr>\n";
  });
  // The table and its section are closed even when the source stopped early; the caller learns of
  // that from the result and writes nothing more.
  out << "</tbody>\n</table></div>\n</section>\n";
  return whole;
}

}  // namespace

std::string TableAnchor(const ResultTable& table) { return TableAnchor(table.category, table.bow_class); }

// Joins the two titles with a hyphen and lowers A to Z by hand, which does not depend on the
// locale: Men and Limited give men-limited. The result goes into id and href without escaping, so
// the titles must hold no character that is special in markup.
std::string TableAnchor(std::uint8_t category, std::uint8_t bow_class) {
  std::string anchor = CategoryTitle(category) + "-" + ClassTitle(bow_class);
  for (char& c : anchor) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return anchor;
}

std::string HtmlEscaped(std::string_view utf8) {
  // Cleaning comes first, so the loop sees well-formed UTF-8. It may then go byte by byte: the
  // bytes of a longer sequence are all 0x80 or above and cannot be mistaken for one of the five
  // characters.
  const std::string clean = CleanUtf8(utf8);
  std::string out;
  out.reserve(clean.size());
  for (const char c : clean) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // A numeric reference, because the named one for the apostrophe belongs to XML and was not
      // part of HTML 4.
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string_view ResultsPageStyle() { return kStyle; }
// The watch must come before the own part: it is a const of the same function, and using it ahead
// of its declaration would throw.
std::string LiveScript(std::string_view own) {
  return std::string(kScriptStart) + std::string(kWatch) + std::string(own) + std::string(kScriptEnd);
}

std::string_view ResultsPageScript() {
  // Static, so that the view returned stays valid after the call. The text is put together once,
  // at the first call.
  static const std::string script = LiveScript(kScript);
  return script;
}

// An empty club or date drops out together with its dash: title Autumn Shoot with a date and no
// club gives the title, a dash and the date. The text comes back unescaped; both uses in the page
// escape it.
std::string PageTitle(const ResultsHeading& heading) {
  std::string title = heading.title;
  if (!heading.club_name.empty()) title = heading.club_name + " \u2013 " + title;
  if (!heading.date.empty()) title += " \u2013 " + heading.date;
  return title;
}

void WriteResultsHtml(std::ostream& out, const Results& results, const ResultsHeading& heading,
                      const LivePage* live) {
  // The result is dropped below because this form has no way to report a page cut short.
  HeldResults held(results);
  (void)WriteResultsHtml(out, held, heading, live);
}

// By the time this returns false, the head and the tables so far are already in the stream. A
// caller that must not pass on a partial page has to hold the output back until it knows the
// result.
bool WriteResultsHtml(std::ostream& out, ResultsSource& source, const ResultsHeading& heading, const LivePage* live) {
  const std::string page_title = PageTitle(heading);
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
      << "<title>" << HtmlEscaped(page_title) << "</title>\n<style>" << kStyle << "</style>\n</head>\n";
  if (live != nullptr) {
    // The script reads both attributes: the version goes into If-None-Match, the seconds are
    // multiplied by 1000 for the timer, so 3 becomes 3000 ms.
    out << "<body data-version=\"" << HtmlEscaped(live->version) << "\" data-poll=\"" << live->poll_seconds << "\">\n";
  } else {
    out << "<body>\n";
  }
  // The ids here and on the contents line also serve the script, which looks for the reader's
  // place among the body's children that have an id and the sections of main.
  out << "<header id=\"top\">\n";
  if (!heading.club_name.empty()) out << "<p class=\"club\">" << HtmlEscaped(heading.club_name) << "</p>\n";
  out << "<h1>" << HtmlEscaped(heading.title) << "</h1>\n";
  if (!heading.date.empty()) out << "<p class=\"date\">" << HtmlEscaped(heading.date) << "</p>\n";
  // Left empty for the script, which finds it by its id. A reader without scripts sees no claim
  // that the page updates itself.
  if (live != nullptr) out << "<p class=\"live\" id=\"live\" role=\"status\"></p>\n";
  out << "</header>\n";

  // Held by reference while WriteTable draws entries from the same source, so the source must
  // leave its list of tables in place until the loop ends.
  const std::vector<TableSummary>& tables = source.Tables();
  if (tables.empty()) {
    out << "<main>\n<p class=\"none\">No participant has a total above 0 yet.</p>\n</main>\n";
  } else {
    out << "<nav id=\"contents\" aria-label=\"Contents\">";
    for (const TableSummary& table : tables) {
      out << "<a href=\"#" << TableAnchor(table.category, table.bow_class) << "\">"
          << HtmlEscaped(TableTitle(table.category, table.bow_class)) << "</a> ";
    }
    out << "</nav>\n<main>\n";
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (!WriteTable(out, source, i, page_title)) return false;
    }
    out << "</main>\n<p class=\"to-contents\"><a href=\"#contents\">\u2191 Contents</a></p>\n";
  }
  // Last in the body, so that the status line already exists when the script first writes to it.
  if (live != nullptr) out << "<script>" << ResultsPageScript() << "</script>\n";
  out << "</body>\n</html>\n";
  return true;
}

}  // namespace participant
