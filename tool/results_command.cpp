// results: every category and class ranked, as a web page, CSV or plain text.
#include <optional>
#include <sstream>
#include <vector>

#include "participant/club_name.h"
#include "participant/export_row.h"
#include "participant/results.h"
#include "participant/results_writers.h"
#include "text/csv_field.h"
#include "text/message_text.h"
#include "tool/commands.h"
#include "tool/output_target.h"
#include "tool/participant_row.h"
#include "tool/participant_walk.h"
#include "tool/row_encoder.h"
#include "tool/text_encoding.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

// The texts of a participant the CSV carries, with their column names: the names and
// the club, or (every column) all of export's; the rest is ASCII.
void CarriedTexts(const participant::ParticipantRecord& record, participant::ResultsColumns columns,
                  std::vector<std::string>& texts, std::vector<std::string_view>& names) {
  // ExportRow's fields are paired with kExportColumns by position, so the two must keep the same
  // order and the row must not be longer than the column list.
  const std::vector<std::string> row = participant::ExportRow(record);
  texts.clear();
  names.clear();
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::string_view name = participant::kExportColumns[i];
    // Columns are picked by name, but the result keeps export's order. ResultsCsv reads texts[0]
    // and texts[1] without a check, so both choices of columns must leave at least two texts.
    if (columns == participant::ResultsColumns::kAll || name == "last_name" || name == "first_name" ||
        name == "home_club") {
      texts.push_back(row[i]);
      names.push_back(name);
    }
  }
}

// The CSV of the results in the separator, style and encoding asked for; nothing when a
// participant's texts have no form in the encoding (each named on err; nothing is then
// written anywhere).
std::optional<std::string> ResultsCsv(const ToolArguments& args, const participant::Results& results,
                                      std::ostream& err) {
  const participant::ResultsColumns columns =
      args.all_columns ? participant::ResultsColumns::kAll : participant::ResultsColumns::kPublished;
  std::ostringstream csv;
  // A zero delimiter means none was given, and the comma takes its place.
  participant::WriteResultsCsv(csv, results, text::CsvStyle{args.delimiter ? args.delimiter : ',', args.spreadsheet_safe},
                               columns);
  // UTF-8 needs no conversion, so the text goes out as built and the participants are not gone
  // through. This is the one path that can put a byte order mark in front.
  if (args.encoding == TextEncoding::kUtf8) return (args.bom ? "\xEF\xBB\xBF" : "") + csv.str();
  // This pass is there for its refusals: the encoded rows are not used, and the bytes returned
  // come from encoding the whole CSV text below.
  RowEncoder rows(args.encoding, err);
  std::vector<std::string> texts, encoded;
  std::vector<std::string_view> names;
  for (const auto& table : results.tables) {
    for (const auto& entry : table.entries) {
      CarriedTexts(entry.record, columns, texts, names);
      rows.Encode(texts, names, text::ShownInMessage(texts[0] + ", " + texts[1]), encoded);
    }
  }
  // Output to the standard stream, given as no name or as "-", is passed on as an empty name.
  rows.Finish(args.output.empty() || args.output == "-" ? "" : text::ShownInMessage(args.output));
  std::string bytes, error;
  // Past the participants' texts the file is ASCII, which every encoding holds.
  if (rows.refused() > 0 || !TextEncoder(args.encoding).Encode(csv.str(), bytes, error)) {
    // With a refused row the whole-text encoding was not tried and error is empty, so this message
    // is kept for a failure of that encoding alone.
    if (rows.refused() == 0) err << "archery-tool: the results cannot be written in " << TextEncodingTitle(args.encoding)
                                 << ": " << error << "\n";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

int ResultsCommand(const ToolArguments& args, Streams io) {
  // These options are refused with the other formats rather than silently ignored, and before any
  // club file is opened.
  if (args.format != "csv" &&
      (args.bom || args.delimiter || args.encoding != TextEncoding::kUtf8 || args.spreadsheet_safe || args.all_columns)) {
    io.err << "archery-tool: --bom, --delimiter, --encoding, --spreadsheet-safe and --all-columns go with --format "
              "csv (the page and the text carry the published columns only); see archery-tool results --help\n";
    return kExitFailed;
  }
  // Only the csv format gets this far with --bom, as the check above has turned the others away.
  if (args.bom && args.encoding != TextEncoding::kUtf8) {
    io.err << "archery-tool: --bom marks a UTF-8 file; it does not go with --encoding "
           << TextEncodingName(args.encoding) << "; see archery-tool results --help\n";
    return kExitFailed;
  }
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.OpenForReading()) return kExitFailed;

  // The records are copied out of the walk, so ranking and writing can run after the session is
  // closed.
  std::vector<participant::ParticipantRecord> records;
  int findings = 0;
  if (!WalkParticipants(session.fileblock(), participant::kKeyLastName, io.err, findings,
                        [&](const participant::ParticipantRecord& r) { records.push_back(r); })) {
    return kExitFailed;
  }
  // Closing comes before the output is opened, so a failed close ends the command with no results
  // written.
  if (!session.Close()) return kExitFailed;

  const participant::Results results = participant::RankResults(records);
  // In the club's folder (-C), as the club program reads it; the options override.
  participant::ResultsHeading heading = participant::ReadResultsHeading();
  // Only the outcome and error of this reading are used, for the warning and the exit code below;
  // the writers get heading.
  const participant::ClubName club = participant::ReadClubName();
  // The flag decides, not the text, so a title given as empty still replaces the one read.
  if (args.title_given) heading.title = args.title;
  if (args.date_given) heading.date = args.date;

  // The CSV is complete before the output is opened, so a refused text ends the command without
  // touching the target.
  std::optional<std::string> csv;
  if (args.format == "csv" && !(csv = ResultsCsv(args, results, io.err))) return kExitFailed;
  OutputTarget output(args.output, text::ShownInMessage(DisplayPath(args.directory, args.output)), io.out, io.err);
  if (!output.Open()) return kExitFailed;
  // csv holds a value only for that format; a format other than csv and text falls through to the
  // web page.
  if (csv) {
    output.stream() << *csv;
  } else if (args.format == "text") {
    participant::WriteResultsText(output.stream(), results, heading);
  } else {
    participant::WriteResultsHtml(output.stream(), results, heading);
  }
  // The messages below follow the commit, so the summary never reports results that failed to be
  // written.
  if (!output.Commit()) return kExitFailed;

  // Entries are summed over the tables: tables of 3 and 5 entries give "8 participants ranked in 2
  // tables".
  std::size_t ranked = 0;
  for (const auto& table : results.tables) ranked += table.entries.size();
  if (results.unclassified > 0) {
    io.err << "archery-tool: " << results.unclassified
           << (results.unclassified == 1 ? " participant has" : " participants have")
           << " a category or class without a name and " << (results.unclassified == 1 ? "is" : "are")
           << " left out ('archery-tool check' tells more)\n";
  }
  if (club.outcome == participant::ClubName::Outcome::kBad) {
    io.err << "archery-tool: " << club.error << "; the results carry no club name ('archery-tool club-name' sets one)\n";
  }
  // When the results themselves go to the standard stream, the summary goes to err so that it does
  // not mix with them.
  if (!args.quiet) {
    (output.to_file() ? io.out : io.err) << "results: " << ranked << (ranked == 1 ? " participant" : " participants")
                                         << " ranked in " << results.tables.size()
                                         << (results.tables.size() == 1 ? " table" : " tables")
                                         << (output.to_file() ? " written to " + text::ShownInMessage(args.output)
                                                              : std::string())
                                         << "\n";
  }
  // The results are written by now, yet one unclassified participant is enough for kExitFindings;
  // --quiet drops the summary but not this code.
  const bool left_out = findings > 0 || results.unclassified > 0 || club.outcome == participant::ClubName::Outcome::kBad;
  return left_out ? kExitFindings : kExitOk;
}

}  // namespace tool
