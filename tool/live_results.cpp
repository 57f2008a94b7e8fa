#include "tool/live_results.h"

#include <algorithm>
#include <array>
#include <sstream>

#include <archery_version.h>
#include "http/sha256.h"
#include "participant/export_row.h"
#include "participant/results_board.h"
#include "text/csv_field.h"

namespace tool {
namespace {

// The results as CSV with the columns the results show and no other: anyone on the
// server's network reads it, so no address, telephone or other field of the record
// goes out (results --format csv writes export's columns beside these today).
constexpr std::array<std::string_view, 8> kShownColumns = {"last_name", "first_name", "home_club", "score1",
                                                           "score2",    "score3",     "score4",    "total"};

void WriteShownCsv(std::ostream& out, const participant::Results& results) {
  const auto column = [](std::string_view name) {
    return static_cast<std::size_t>(
        std::find(participant::kExportColumns.begin(), participant::kExportColumns.end(), name) -
        participant::kExportColumns.begin());
  };
  const std::size_t category = column("category");
  const std::size_t bow_class = column("class");
  std::vector<std::size_t> at;
  for (const std::string_view name : kShownColumns) at.push_back(column(name));
  std::vector<std::string> header = {"category", "class", "place"};
  header.insert(header.end(), kShownColumns.begin(), kShownColumns.end());
  text::WriteCsvRecord(out, header);
  for (const participant::ResultTable& table : results.tables) {
    for (const participant::ResultEntry& entry : table.entries) {
      const std::vector<std::string> all = participant::ExportRow(entry.record);
      std::vector<std::string> row = {all[category], all[bow_class], std::to_string(entry.place)};
      for (const std::size_t i : at) row.push_back(all[i]);
      text::WriteCsvRecord(out, row);
    }
  }
}

}  // namespace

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
  WriteShownCsv(csv, results);
  participant::WriteResultsText(text, results, heading);
  // The text holds the heading and every table; the CSV every field shown. The version
  // of the program joins them: another program's pages are other pages.
  const auto digest = http::Sha256(csv.str() + "\n" + text.str() + "\n" + kArcheryVersion);
  live.version = http::Hex(digest).substr(0, 20);

  const participant::LivePage page{live.version, poll_seconds};
  std::ostringstream html, board;
  participant::WriteResultsHtml(html, results, heading, &page);
  participant::WriteResultsBoard(board, results, heading, page);
  const http::Header page_policy{"Content-Security-Policy",
                                 PagePolicy(participant::ResultsPageStyle(), participant::ResultsPageScript())};
  const http::Header board_policy{"Content-Security-Policy",
                                  PagePolicy(participant::BoardStyle(), participant::BoardScript())};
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
