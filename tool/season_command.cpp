// season: the standings of a league over weekly shoots, as a web page, CSV or plain text.
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "participant/club_name.h"
#include "participant/results_writers.h"
#include "participant/season.h"
#include "participant/season_rules.h"
#include "participant/season_writers.h"
#include "text/message_text.h"
#include "tool/byte_source.h"
#include "tool/commands.h"
#include "tool/output_target.h"
#include "tool/season_weeks.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

// Tested after a block is appended, so the text can pass it by at most one 4096-byte read; a file
// of exactly 1 MiB is accepted.
constexpr std::size_t kLargestRulesFile = 1 << 20;

// The rules file's bytes; nothing, told on err, when it cannot be read.
std::optional<std::string> ReadRulesFile(const std::string& name, const std::string& shown, std::ostream& err) {
  int error = 0;
  const std::unique_ptr<ByteSource> source = OpenFileSource(name, error);
  if (source == nullptr) {
    err << "archery-tool: cannot read the rules " << shown << ": " << std::strerror(error) << "\n";
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ReadResult got = source->Read(buffer, sizeof buffer);
    // A read that fails or is stopped midway gives up the text read so far: half a rules file
    // could parse as other rules.
    if (got.error != 0 || got.stopped) {
      err << "archery-tool: reading the rules " << shown << " failed"
          << (got.error != 0 ? std::string(": ") + std::strerror(got.error) : std::string(" (stopped)")) << "\n";
      return std::nullopt;
    }
    if (got.count == 0) return text;
    text.append(buffer, got.count);
    if (text.size() > kLargestRulesFile) {
      err << "archery-tool: the rules " << shown << " are larger than 1 MiB: not a rules file?\n";
      return std::nullopt;
    }
  }
}

}  // namespace

// The order keeps a refusal cheap: the rules are read and parsed before the store starts, the
// weeks are read before the output is opened, and the warnings given here wait until it is
// committed. A refusal returns kExitFailed; standings written with something to warn of return
// kExitFindings.
int SeasonCommand(const ToolArguments& args, Streams io) {
  if (args.rules.empty()) {
    io.err << "archery-tool: season needs the rules: --rules FILE; see archery-tool season --help\n";
    return kExitFailed;
  }
  ToolSession session(io.err);
  if (!session.EnterDirectory(args.directory)) return kExitFailed;

  // The file is opened by its name as given, relative to the directory just entered; messages show
  // it with that directory in front, as the user's shell would reach it.
  const std::string shown_rules = text::ShownInMessage(DisplayPath(args.directory, args.rules));
  const std::optional<std::string> rules_text = ReadRulesFile(args.rules, shown_rules, io.err);
  if (!rules_text) return kExitFailed;
  std::string error;
  std::optional<participant::SeasonRules> rules = participant::ParseSeasonRules(*rules_text, error);
  if (!rules) {
    io.err << "archery-tool: " << shown_rules << ", " << error << "; nothing written\n";
    return kExitFailed;
  }

  if (!session.StartStore()) return kExitFailed;
  SeasonWeeks weeks;
  const auto shown = [&](std::size_t i) { return text::ShownInMessage(DisplayPath(args.directory, args.folders[i])); };
  if (!ReadSeasonWeeks(args.folders, shown, io.err, weeks)) {
    io.err << "archery-tool: the season is not made; nothing written\n";
    return kExitFailed;
  }

  const participant::Season season = participant::ComputeSeason(weeks.participants, *rules);
  participant::SeasonHeading heading;
  // From the last week's club.conf, as the club program reads it.
  const participant::ClubName club = participant::ReadClubName(args.folders.back());
  // A kBad club.conf does not stop the season: it leaves the heading without a club name and is
  // told once the output is written.
  if (club.outcome == participant::ClubName::Outcome::kSet) heading.club_name = club.utf8;
  if (args.title_given) heading.title = args.title;
  heading.date = participant::TodaysDate();
  heading.rules = participant::DescribeSeasonRules(*rules);

  // Made only now, so a refusal above has not touched an output file left by an earlier run.
  OutputTarget output(args.output, text::ShownInMessage(DisplayPath(args.directory, args.output)), io.out, io.err);
  if (!output.Open()) return kExitFailed;
  if (args.format == "csv") {
    participant::WriteSeasonCsv(output.stream(), season);
  } else if (args.format == "text") {
    participant::WriteSeasonText(output.stream(), season, heading);
  } else {
    participant::WriteSeasonHtml(output.stream(), season, heading);
  }
  // If this fails, the warnings and the summary below are left out as well, since they speak of
  // standings that were written.
  if (!output.Commit()) return kExitFailed;

  for (const std::string& unknown : season.unknown_members) {
    io.err << "archery-tool: warning: " << text::ShownInMessage(unknown)
           << " is the name of no participant of any week (listed with the team all the same)\n";
  }
  if (season.unclassified > 0) {
    io.err << "archery-tool: " << season.unclassified
           << (season.unclassified == 1 ? " week's participant has" : " weeks' participants have")
           << " a category or class without a name and " << (season.unclassified == 1 ? "is" : "are")
           << " left out ('archery-tool check' in the week's folder tells more)\n";
  }
  if (club.outcome == participant::ClubName::Outcome::kBad) {
    io.err << "archery-tool: the last week's " << club.error
           << "; the standings carry no club name ('archery-tool club-name' sets one)\n";
  }
  // The summary goes to standard output only when the standings went to a file; otherwise it takes
  // the error stream and stays out of the CSV or page. The quiet option drops this line, but
  // neither the warnings nor the exit code.
  if (!args.quiet) {
    std::size_t archers = 0;
    // Summed per table: one archer in LADIES and two in MEN give 3. An archer standing in two
    // tables would count twice.
    for (const auto& table : season.tables) archers += table.archers.size();
    (output.to_file() ? io.out : io.err)
        << "season: " << archers << (archers == 1 ? " archer" : " archers") << " in " << season.tables.size()
        << (season.tables.size() == 1 ? " table" : " tables") << " and " << season.teams.size()
        << (season.teams.size() == 1 ? " team" : " teams") << " over " << season.week_count
        << (season.week_count == 1 ? " week" : " weeks")
        << (output.to_file() ? " written to " + text::ShownInMessage(args.output) : std::string()) << "\n";
  }
  // The standings are written by now, so a reason in this list only changes the exit code.
  // weeks.skipped comes from reading the weeks and has no message of its own here.
  const bool warned = !season.unknown_members.empty() || season.unclassified > 0 || weeks.skipped > 0 ||
                      club.outcome == participant::ClubName::Outcome::kBad;
  return warned ? kExitFindings : kExitOk;
}

}  // namespace tool
