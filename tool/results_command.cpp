// results: every category and class ranked, as a web page, CSV or plain text.
#include <vector>

#include "participant/club_name.h"
#include "participant/results.h"
#include "participant/results_writers.h"
#include "text/message_text.h"
#include "tool/commands.h"
#include "tool/output_target.h"
#include "tool/participant_walk.h"
#include "tool/tool_session.h"

namespace tool {

int ResultsCommand(const ToolArguments& args, Streams io) {
  if (args.all_columns && args.format != "csv") {
    io.err << "archery-tool: --all-columns goes with --format csv (the page and the text carry the published "
              "columns only); see archery-tool results --help\n";
    return kExitFailed;
  }
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.OpenForReading()) return kExitFailed;

  std::vector<participant::ParticipantRecord> records;
  int findings = 0;
  if (!WalkParticipants(session.fileblock(), participant::kKeyLastName, io.err, findings,
                        [&](const participant::ParticipantRecord& r) { records.push_back(r); })) {
    return kExitFailed;
  }
  if (!session.Close()) return kExitFailed;

  const participant::Results results = participant::RankResults(records);
  participant::ResultsHeading heading;
  // In the club's folder (-C), as the club program reads it.
  const participant::ClubName club = participant::ReadClubName();
  if (club.outcome == participant::ClubName::Outcome::kSet) heading.club_name = club.utf8;
  heading.title = args.title;
  heading.date = args.date.empty() ? participant::TodaysDate() : args.date;

  OutputTarget output(args.output, text::ShownInMessage(DisplayPath(args.directory, args.output)), io.out, io.err);
  if (!output.Open()) return kExitFailed;
  if (args.format == "csv") {
    participant::WriteResultsCsv(output.stream(), results,
                                 args.all_columns ? participant::ResultsColumns::kAll
                                                  : participant::ResultsColumns::kPublished);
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
  if (club.outcome == participant::ClubName::Outcome::kBad) {
    io.err << "archery-tool: " << club.error << "; the results carry no club name ('archery-tool club-name' sets one)\n";
  }
  if (!args.quiet) {
    (output.to_file() ? io.out : io.err) << "results: " << ranked << (ranked == 1 ? " participant" : " participants")
                                       << " ranked in " << results.tables.size()
                                       << (results.tables.size() == 1 ? " table" : " tables")
                                         << (output.to_file() ? " written to " + text::ShownInMessage(args.output) : std::string())
                                         << "\n";
  }
  const bool left_out = findings > 0 || results.unclassified > 0 || club.outcome == participant::ClubName::Outcome::kBad;
  return left_out ? kExitFindings : kExitOk;
}

}  // namespace tool
