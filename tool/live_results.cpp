/*
 * Turns participant records into a ready set of web routes: the ranking is written as CSV and
 * text, a version is hashed from these, and the HTML page and the board are then written with that
 * version inside. Every route carries the same version and a content security policy of its own.
 */
#include "tool/live_results.h"

#include <sstream>

#include <archery_version.h>
#include "http/sha256.h"
#include "participant/results_board.h"
#include "participant/results_writers.h"

namespace tool {

// Everything is denied except the one style and the one script whose hashes are given, and
// connections to the page's own origin. The hashes cover exact bytes, so the arguments must match
// the inline text of the page, or the browser blocks it.
std::string PagePolicy(std::string_view style, std::string_view script) {
  return "default-src 'none'; style-src " + http::CspHash(style) + "; script-src " + http::CspHash(script) +
         "; connect-src 'self'; base-uri 'none'; form-action 'none'";
}

LiveResults MakeLiveResults(const std::vector<participant::ParticipantRecord>& records,
                            const participant::ResultsHeading& heading, int poll_seconds) {
  const participant::Results results = participant::RankResults(records);
  LiveResults live;
  live.tables = results.tables.size();
  for (const auto& table : results.tables) live.ranked += table.entries.size();
  live.unclassified = results.unclassified;

  std::ostringstream csv, text;
  // What a published result carries and no more: anyone on the network reads it.
  participant::WriteResultsCsv(csv, results);
  participant::WriteResultsText(text, results, heading);
  // The text holds the heading and every table; the CSV every field shown. The version
  // of the program joins them: another program's pages are other pages.
  const auto digest = http::Sha256(csv.str() + "\n" + text.str() + "\n" + kArcheryVersion);
  // Twenty hex digits keep 80 bits of the digest. poll_seconds is not hashed, so changing it alone
  // leaves the version as it was.
  live.version = http::Hex(digest).substr(0, 20);

  // The pages embed the version, so it has to be settled first and cannot be a hash of the HTML
  // itself.
  const participant::LivePage page{live.version, poll_seconds};
  std::ostringstream html, board;
  participant::WriteResultsHtml(html, results, heading, &page);
  participant::WriteResultsBoard(board, results, heading, page);
  const http::Header page_policy{"Content-Security-Policy",
                                 PagePolicy(participant::ResultsPageStyle(), participant::ResultsPageScript())};
  const http::Header board_policy{"Content-Security-Policy",
                                  PagePolicy(participant::BoardStyle(), participant::BoardScript())};
  // The CSV and the plain text need no style, script or connection, so nothing is allowed for
  // them.
  const http::Header nothing{"Content-Security-Policy", "default-src 'none'"};
  live.routes = {
      {"/", "text/html; charset=utf-8", html.str(), live.version, {page_policy}},
      {"/board", "text/html; charset=utf-8", board.str(), live.version, {board_policy}},
      {"/results.csv", "text/csv; charset=utf-8", csv.str(), live.version, {nothing}},
      {"/results.txt", "text/plain; charset=utf-8", text.str(), live.version, {nothing}},
  };
  return live;
}

}  // namespace tool
