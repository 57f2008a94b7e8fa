// results: every category and class ranked, as a web page, CSV or plain text.
#include <optional>
#include <sstream>
#include <vector>

#include "participant/club_name.h"
#include "participant/export_row.h"
#include "participant/results.h"
#include "participant/results_writers.h"
#include "tool/commands.h"
#include "tool/output_target.h"
#include "text/csv_field.h"
#include "text/message_text.h"
#include "tool/participant_row.h"
#include "tool/participant_walk.h"
#include "tool/row_encoder.h"
#include "tool/text_encoding.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

// The CSV of the results in the separator, style and encoding asked for; nothing when a
// participant's texts have no form in the encoding (each named on err; nothing is then
// written anywhere).
std::optional<std::string> ResultsCsv(const ToolArguments& args, const participant::Results& results,
                                      std::ostream& err) {
  std::ostringstream csv;
  participant::WriteResultsCsv(csv, results, text::CsvStyle{args.delimiter ? args.delimiter : ',', args.spreadsheet_safe});
  if (args.encoding == TextEncoding::kUtf8) return (args.bom ? "\xEF\xBB\xBF" : "") + csv.str();
  RowEncoder rows(args.encoding, err);
  std::vector<std::string> encoded;
  for (const auto& table : results.tables) {
    for (const auto& entry : table.entries) {
      const std::vector<std::string> row = participant::ExportRow(entry.record);
      rows.Encode(row, ColumnNames(), text::ShownInMessage(row[0] + ", " + row[1]), encoded);
    }
  }
  rows.Finish(args.output.empty() || args.output == "-" ? "" : text::ShownInMessage(args.output));
  std::string bytes, error;
  // Past the participants' texts the file is ASCII, which every encoding holds.
  if (rows.refused() > 0 || !TextEncoder(args.encoding).Encode(csv.str(), bytes, error)) {
    if (rows.refused() == 0) err << "archery-tool: the results cannot be written in " << TextEncodingTitle(args.encoding)
                                 << ": " << error << "\n";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

int ResultsCommand(const ToolArguments& args, Streams io) {
  if (args.format != "csv" && (args.bom || args.delimiter || args.encoding != TextEncoding::kUtf8 || args.spreadsheet_safe)) {
    io.err << "archery-tool: --bom, --delimiter, --encoding and --spreadsheet-safe go with --format csv; see "
              "archery-tool results --help\n";
    return kExitFailed;
  }
  if (args.bom && args.encoding != TextEncoding::kUtf8) {
    io.err << "archery-tool: --bom marks a UTF-8 file; it does not go with --encoding "
           << TextEncodingName(args.encoding) << "; see archery-tool results --help\n";
    return kExitFailed;
  }
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.OpenForReading()) return kExitFailed;

  std::vector<participant::ParticipantRecord> records;
  int skipped = 0;
  if (!WalkParticipants(session.fileblock(), participant::kKeyLastName, io.err, skipped,
                        [&](const participant::ParticipantRecord& r) { records.push_back(r); })) {
    return kExitFailed;
  }
  if (!session.Close()) return kExitFailed;

  const participant::Results results = participant::RankResults(records);
  participant::ResultsHeading heading = participant::ReadResultsHeading();  // in the club's folder (-C)
  if (args.title_given) heading.title = args.title;
  if (args.date_given) heading.date = args.date;

  std::optional<std::string> csv;
  if (args.format == "csv" && !(csv = ResultsCsv(args, results, io.err))) return kExitFailed;
  OutputTarget output(args.output, io.out, io.err);
  if (!output.Open()) return kExitFailed;
  if (csv) {
    output.stream() << *csv;
  } else if (args.format == "text") {
    participant::WriteResultsText(output.stream(), results, heading);
  } else {
    participant::WriteResultsHtml(output.stream(), results, heading);
  }
  if (!output.Commit()) return kExitFailed;

  std::size_t ranked = 0;
  for (const auto& table : results.tables) ranked += table.entries.size();
  if (results.unclassified > 0) {
    io.err << "archery-tool: " << results.unclassified
           << (results.unclassified == 1 ? " participant has" : " participants have")
           << " a category or class without a name and " << (results.unclassified == 1 ? "is" : "are")
           << " left out ('archery-tool check' tells more)\n";
  }
  if (!args.quiet) {
    (output.to_file() ? io.out : io.err) << "results: " << ranked << (ranked == 1 ? " participant" : " participants")
                                       << " ranked in " << results.tables.size()
                                       << (results.tables.size() == 1 ? " table" : " tables")
                                         << (output.to_file() ? " written to " + output.file() : std::string())
                                         << "\n";
  }
  return skipped > 0 || results.unclassified > 0 ? kExitFindings : kExitOk;
}

}  // namespace tool
