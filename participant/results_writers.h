// The published results (results.h) written for people: a web page, a CSV file, and
// plain text for e-mail. All three are UTF-8.
//
//   html  one standalone page: no script, nothing fetched, nothing beside it. The club's
//         name, the title and the date at the top; a contents line linking every table
//         and a button back to it that stays in view; per table a histogram of its
//         totals with the medal places (inline SVG, results_chart.h) and the ranked
//         table (place, name, club, the four scores, total). Narrow screens get a
//         compact layout; printed, every table starts on a new page, every page names
//         its table above the column headings, and the pages are numbered. The live form
//         (LivePage) adds the script that keeps it up to date.
//   csv   one row per ranked participant: category, class, place, the names, the club,
//         the four scores and the total (export's column names); CRLF line ends. On
//         request (ResultsColumns::kAll) every column of `archery-tool export` instead,
//         addresses and telephone numbers too, for the club's own use.
//   text  the tables as aligned plain text.
//
// What is published carries nothing of a participant but the names, the club, the
// category and class, the scores and the place: no address, no telephone number.
//
// Every text that comes from a record or from the caller is escaped for the page; bytes
// that are not UTF-8 and control characters become U+FFFD in the page and the text, so
// neither can carry markup or terminal controls. The CSV keeps the fields as export
// writes them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "participant/results.h"
#include "text/csv_field.h"

namespace participant {

struct ResultsHeading {
  std::string club_name;  // empty: no club line
  std::string title = "Results";
  std::string date;       // empty: no date line
};

// The page as archery-tool serve gives it: the body carries the change mark of its data
// (data-version, the ETag the server gives the page) and the poll interval
// (data-poll), and a script asks the server for a newer page that often and puts it in
// place without a reload, keeping the reader's place.
struct LivePage {
  std::string version;  // letters and digits
  int poll_seconds = 3;
};

// live: null for the standalone file.
void WriteResultsHtml(std::ostream& out, const Results& results, const ResultsHeading& heading,
                      const LivePage* live = nullptr);
// The same page from tables given a table at a time (the same bytes for the same
// tables); false when the source could not give every entry (the page is cut short).
bool WriteResultsHtml(std::ostream& out, ResultsSource& source, const ResultsHeading& heading,
                      const LivePage* live = nullptr);
// The columns of the CSV: what a published result needs, or every column of export.
enum class ResultsColumns { kPublished, kAll };

// style: the separator, and whether cells that look like formulas are marked as text.
void WriteResultsCsv(std::ostream& out, const Results& results, const text::CsvStyle& style = {},
                     ResultsColumns columns = ResultsColumns::kPublished);
void WriteResultsText(std::ostream& out, const Results& results, const ResultsHeading& heading);

// The texts of the page's <style> and (live page) <script> elements, as written: the
// server names their hashes in its Content-Security-Policy. Other pages of the kind
// (the season's standings) stand on the same style sheet.
std::string_view ResultsPageStyle();
std::string_view ResultsPageScript();
// A live script whole: its own part (statements of JavaScript, in a function that
// returns early where it must) after the watch of the server that the page and the
// board share, in a CDATA section.
std::string LiveScript(std::string_view own);

// "CLUB – TITLE – DATE", those given: the page's title.
std::string PageTitle(const ResultsHeading& heading);

// The header row of the CSV file.
std::vector<std::string> ResultsCsvColumns(ResultsColumns columns = ResultsColumns::kPublished);

// The id of a table's section in the page, e.g. "men-limited".
std::string TableAnchor(const ResultTable& table);
std::string TableAnchor(std::uint8_t category, std::uint8_t bow_class);

// Text for the page: CleanUtf8, then & < > " ' as character references.
std::string HtmlEscaped(std::string_view utf8);

// Invalid UTF-8 and every control character replaced by U+FFFD.
std::string CleanUtf8(std::string_view utf8);

// Today's local date as YYYY-MM-DD.
std::string TodaysDate();

}  // namespace participant
