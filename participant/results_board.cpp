// The scoreboard page. Its parts, as the script finds them:
//
//   body[data-version, data-poll, data-turn]   the change mark, seconds between checks
//                                              and between turns
//   header                                     club, title, date
//   main > section.table[id]                   one per table: h2 (.name, .part), table
//   footer #next, #live                        what comes next; the live status
//
// The script adds the class "turning" to the body, which shows one section at a time,
// and hides the rows outside the screenful it shows.
#include "participant/results_board.h"

#include <string>

namespace participant {
namespace {

// The class "turning" chooses between two layouts: with it, only the section marked "shown" is
// displayed and the overflow is cut; without it, all tables follow each other and the page
// scrolls. The min-height of 0 lets main shrink below its content, so its bottom edge, against
// which the script measures the room for rows, stays on the screen. Column widths sit on the th
// cells because a fixed table layout takes them from the first row.
constexpr std::string_view kStyle = R"(
:root { color-scheme: dark; }
html, body { height: 100%; margin: 0; }
body { display: flex; flex-direction: column; background: #0b1d2e; color: #f4f6f8; font-size: 3.3vh;
  font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; line-height: 1.25; }
body.turning { overflow: hidden; }
header { display: flex; align-items: baseline; gap: 2.2vw; padding: 1.4vh 2.5vw; background: #13314d; }
header .club { color: #9cc3e6; font-weight: 600; }
header .title { font-weight: 700; font-size: 1.25em; }
header .date { margin-left: auto; color: #c9d6e2; }
main { flex: 1; min-height: 0; overflow: hidden; padding: 1.6vh 2.5vw 0; }
body:not(.turning) main { overflow: visible; }
body.turning section.table { display: none; }
body.turning section.table.shown { display: block; }
section.table { margin-bottom: 3vh; }
h2 { display: flex; align-items: baseline; gap: 1.6vw; font-size: 1.55em; margin: 0 0 1vh; color: #ffd766; }
h2 .part { font-size: .55em; font-weight: 400; color: #9fb3c6; }
table { width: 100%; border-collapse: collapse; table-layout: fixed; font-variant-numeric: tabular-nums; }
th { font-size: .62em; font-weight: 600; text-align: left; color: #9fb3c6; text-transform: uppercase;
  letter-spacing: .06em; padding: .3vh .7vw; border-bottom: .3vh solid #2f5a80; }
td { padding: .55vh .7vw; border-bottom: .1vh solid #1f3d59; white-space: nowrap; overflow: hidden;
  text-overflow: ellipsis; }
th.place { width: 6%; }
th.club { width: 23%; }
th.round { width: 5.5%; }
th.total { width: 8%; }
.num { text-align: right; }
td.name { font-weight: 600; }
td.club { color: #c9d6e2; }
td.round { color: #c9d6e2; }
td.total { font-weight: 800; color: #fff; }
td.place span { display: inline-block; min-width: 1.7em; padding: 0 .2em; border-radius: 1em; text-align: center; }
tr.medal1 td.place span { background: #d4a017; color: #111; }
tr.medal2 td.place span { background: #c3cbd2; color: #111; }
tr.medal3 td.place span { background: #c27d52; color: #111; }
tbody tr[hidden] { display: none; }
p.none { font-size: 1.4em; color: #c9d6e2; }
footer { display: flex; justify-content: space-between; gap: 2vw; padding: 1vh 2.5vw; font-size: .62em;
  color: #9fb3c6; }
@media (max-aspect-ratio: 1/1) {
  body { font-size: 2.4vh; }
  .round, td.club, th.club { display: none; }
  th.place { width: 14%; }
  th.total { width: 20%; }
}
)";

// The state is table, page and pages; show draws it and brings a table or page past the end back
// to 0. A section must be shown and its rows unhidden before fitting measures them, since hidden
// rows have no height. With 25 rows and room for 10 there are 3 pages; page 1 shows rows 11 to 20
// and announces 21. A turn of 0 becomes 8 seconds, and 1 becomes 2. swap finds the current table
// again by its id, because its position may change when a newer board has more tables, and leaves
// the turn timer running.
constexpr std::string_view kScript = R"(  const body = document.body;
  const poll = Number(body.dataset.poll) * 1000;
  const turn = Math.max(2, Number(body.dataset.turn) || 8) * 1000;
  let version = body.dataset.version;
  let table = 0;
  let page = 0;
  let pages = 1;
  body.classList.add('turning');
  const sections = () => [...document.querySelectorAll('main section.table')];
  const say = (id, text) => { const s = document.getElementById(id); if (s) s.textContent = text; };
  // Rows that fit between the top of the table's body and the foot of the screen.
  const fitting = (section, rows) => {
    for (const row of rows) row.hidden = false;
    if (!rows.length) return 1;
    const room = document.querySelector('main').getBoundingClientRect().bottom -
                 section.querySelector('tbody').getBoundingClientRect().top;
    return Math.max(1, Math.floor(room / rows[0].getBoundingClientRect().height));
  };
  const show = () => {
    const all = sections();
    if (!all.length) { say('next', ''); return; }
    if (table >= all.length) { table = 0; page = 0; }
    all.forEach((s, i) => s.classList.toggle('shown', i === table));
    const section = all[table];
    const rows = [...section.querySelectorAll('tbody tr')];
    const per = fitting(section, rows);
    pages = Math.max(1, Math.ceil(rows.length / per));
    if (page >= pages) page = 0;
    rows.forEach((row, i) => { row.hidden = Math.floor(i / per) !== page; });
    const first = page * per + 1;
    const last = Math.min(rows.length, first + per - 1);
    const part = section.querySelector('.part');
    if (part) part.textContent = pages > 1 ? first + '\u2013' + last + ' of ' + rows.length : '';
    const name = (s) => s.querySelector('.name').textContent;
    say('next', page + 1 < pages ? 'Next: ' + name(section) + ' from ' + (last + 1)
                                 : all.length > 1 ? 'Next: ' + name(all[(table + 1) % all.length]) : '');
  };
  const advance = () => {
    page += 1;
    if (page >= pages) { page = 0; table = (table + 1) % Math.max(1, sections().length); }
    show();
    setTimeout(advance, turn);
  };
  const swap = (fresh) => {
    const all = sections();
    const id = all[table] ? all[table].id : '';
    for (const part of ['header', 'main']) {
      const now = document.querySelector(part);
      const then = fresh.querySelector(part);
      if (now && then) now.replaceWith(then);
    }
    document.title = fresh.title;
    body.dataset.version = version;
    const at = sections().findIndex((s) => s.id === id);
    if (at >= 0) { table = at; } else { page = 0; }
    show();
  };
  window.addEventListener('resize', show);
  // /board#men-limited starts at that table.
  const start = sections().findIndex((s) => '#' + s.id === location.hash);
  if (start >= 0) table = start;
  show();
  setTimeout(advance, turn);
  if (poll > 0) {
    watch(version, poll, (fresh, mark) => {
      version = mark;
      swap(fresh);
    }, (status) => {
      say('live', status === 200 || status === 304 ? ''
                  : status ? 'The server answered ' + status : 'No answer from the server: trying again');
    });
  }
)";

// The id and the classes "name" and "part" are what the script looks for: the id keeps the place
// across an update and answers the address's fragment, and "part" stays empty until the script
// writes a range such as 11–20 of 25 into it.
void WriteBoardTable(std::ostream& out, const ResultTable& table) {
  out << "<section class=\"table\" id=\"" << TableAnchor(table) << "\">\n<h2><span class=\"name\">"
      << HtmlEscaped(TableTitle(table)) << "</span><span class=\"part\"></span></h2>\n"
      << "<table>\n<thead><tr><th class=\"num place\">Place</th><th class=\"name\">Name</th>"
         "<th class=\"club\">Club</th>";
  // Heading and score cells both carry the class "round", so the portrait style drops them
  // together and the remaining columns stay aligned.
  for (int round = 1; round <= 4; ++round) out << "<th class=\"num round\">R" << round << "</th>";
  out << "<th class=\"num total\">Total</th></tr></thead>\n<tbody>\n";
  for (const ResultEntry& entry : table.entries) {
    const ParticipantRecord& r = entry.record;
    // Tied places share a colour: two entries at place 3 both get "medal3", and the next place, 5,
    // gets no class.
    out << "<tr" << (entry.place <= 3 ? " class=\"medal" + std::to_string(entry.place) + "\"" : std::string())
        << "><td class=\"num place\"><span>" << entry.place << "</span></td><td class=\"name\">"
        << HtmlEscaped(ResultName(r)) << "</td><td class=\"club\">" << HtmlEscaped(ResultClub(r)) << "</td>";
    for (int round = 1; round <= 4; ++round) out << "<td class=\"num round\">" << r.Score(round) << "</td>";
    out << "<td class=\"num total\">" << r.TotalScore() << "</td></tr>\n";
  }
  out << "</tbody>\n</table>\n</section>\n";
}

}  // namespace

// The same text that WriteResultsBoard puts between the style tags; a hash of it matches only
// while the two are byte for byte equal.
std::string_view BoardStyle() { return kStyle; }
std::string_view BoardScript() {
  // Built on the first call and kept for the life of the program, so the returned view stays valid
  // and each page gets the same text.
  static const std::string script = LiveScript(kScript);
  return script;
}

// The script comes last in the body because it runs at once and looks up the sections and the
// footer, which must exist by then. Style and script go in unescaped, as HTML does not decode
// entities inside those elements; the heading's texts and the version are escaped.
void WriteResultsBoard(std::ostream& out, const Results& results, const ResultsHeading& heading, const LivePage& live,
                       int turn_seconds) {
  // The script reads its settings from these data attributes, so its own text is the same for
  // every board. A poll of 0 turns the checks off, while the tables still take turns.
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
      << "<title>" << HtmlEscaped("Scoreboard \u2013 " + PageTitle(heading)) << "</title>\n<style>" << kStyle
      << "</style>\n</head>\n<body data-version=\"" << HtmlEscaped(live.version) << "\" data-poll=\""
      << live.poll_seconds << "\" data-turn=\"" << turn_seconds << "\">\n<header>";
  if (!heading.club_name.empty()) out << "<span class=\"club\">" << HtmlEscaped(heading.club_name) << "</span>";
  out << "<span class=\"title\">" << HtmlEscaped(heading.title) << "</span>";
  if (!heading.date.empty()) out << "<span class=\"date\">" << HtmlEscaped(heading.date) << "</span>";
  out << "</header>\n<main>\n";
  // With no section to show, the script clears the "next" text and keeps its timer going, so
  // tables that arrive with a later update start turning without a reload.
  if (results.tables.empty()) out << "<p class=\"none\">No participant has a total above 0 yet.</p>\n";
  for (const ResultTable& table : results.tables) WriteBoardTable(out, table);
  // The footer stands outside header and main, the two parts an update replaces, so the live
  // status is not lost when a newer board is put in place.
  out << "</main>\n<footer><span id=\"next\"></span><span id=\"live\" role=\"status\"></span></footer>\n<script>"
      << BoardScript() << "</script>\n</body>\n</html>\n";
}

}  // namespace participant
