// serve: the results live over HTTP while the shoot goes on.
//
// This thread watches the club's files (a FilesMark every kTick) and, when they may
// have changed, reads them (ClubReader: the club lock only while it reads; in shared
// operation as one more station, under the fileblock's read lock), ranks them
// and hands the answers to the server (http::Server, a thread of its own), which keeps
// answering the answers it has meanwhile. A line on the standard output tells each
// change of the results, not each request. The stop signals reach this thread alone,
// which sleeps in SleepUnlessStopped between looks and so ends at once.
#include <ctime>
#include <string>

#include "http/listen_address.h"
#include "http/server.h"
#include "participant/club_name.h"
#include "participant/results_writers.h"
#include "text/message_text.h"
#include "tool/club_reader.h"
#include "tool/commands.h"
#include "tool/live_results.h"
#include "tool/stop_signals.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

constexpr std::chrono::milliseconds kTick{1000};

constexpr std::string_view kSwitchToShared =
    "to show the results live while scores are entered, switch the club to shared stations";

std::string Clock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16] = "";
  if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

std::string Ranked(const LiveResults& live) {
  return std::to_string(live.ranked) + (live.ranked == 1 ? " participant" : " participants") + " ranked in " +
         std::to_string(live.tables) + (live.tables == 1 ? " table" : " tables");
}

// As results makes it; read again at each change (club.conf is one of the files watched).
participant::ResultsHeading Heading(const ToolArguments& args) {
  participant::ResultsHeading heading = participant::ReadResultsHeading();
  if (args.title_given) heading.title = args.title;
  if (args.date_given) heading.date = args.date;
  return heading;
}

// Each line of text (lines ending "\n") indented by two blanks.
std::string Indented(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    out += "  " + text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

std::string LeftOut(const LiveResults& live) {
  if (live.unclassified == 0) return "";
  return "; " + std::to_string(live.unclassified) + (live.unclassified == 1 ? " participant" : " participants") +
         " left out for a category or class without a name ('archery-tool check' tells more)";
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host.starts_with("127.") || host == "::1";
}

}  // namespace

int ServeCommand(const ToolArguments& args, Streams io) {
  std::string error;
  const auto listen = http::ParseListenAddress(args.listen.empty() ? http::kDefaultListen : args.listen, error);
  if (!listen) {
    io.err << "archery-tool: --listen: " << error << "\n";
    return kExitFailed;
  }
  ToolSession session(io.err);
  if (!session.EnterDirectory(args.directory) || !session.StartStore()) return kExitFailed;
  ClubReader reader(session.where(), session.shared());
  ClubReader::Reading reading;
  switch (reader.Read(reading)) {
    case ClubReader::Outcome::kRead: break;
    case ClubReader::Outcome::kInUse:
      if (reader.shared()) {
        io.err << "archery-tool: " << reading.message << "  try again when it has finished\n";
        return kExitFailed;
      }
      io.err << "archery-tool: " << reading.message << "  serve reads the club's files only while no program "
             << "changes them, and the club program\n  keeps them all the time it runs: " << kSwitchToShared
             << ".\n";
      return kExitFailed;
    case ClubReader::Outcome::kFailed: io.err << "archery-tool: " << reading.message; return kExitFailed;
  }
  if (!reading.message.empty()) io.err << reading.message;

  LiveResults live = MakeLiveResults(reading.records, Heading(args));
  if (live.unclassified > 0) io.err << "archery-tool: " << LeftOut(live).substr(2) << "\n";
  FilesMark built = reading.mark;
  std::string built_at = Clock();

  // The server's thread, started here, keeps the stop signals held back as this one does.
  StopSignalsHeld held;
  http::Server server;
  if (!server.Start(listen->host, listen->port, http::ServerLimits{}, error)) {
    io.err << "archery-tool: " << error << "\n";
    return kExitFailed;
  }
  const std::size_t ranked_at_start = live.ranked;
  std::string version = live.version;
  server.Publish(std::move(live.routes));

  const std::vector<std::string> open = http::AddressesToOpen(listen->host, server.port());
  io.out << "serve: " << ranked_at_start << (ranked_at_start == 1 ? " participant" : " participants")
         << " ranked; the results are at " << open.front() << " and the scoreboard at " << open.front()
         << "board\n";
  for (std::size_t i = 1; i < open.size(); ++i) io.out << "  also " << open[i] << "\n";
  if (IsLoopback(listen->host)) {
    io.out << "  (this machine only: --listen 0.0.0.0:" << server.port() << " lets the club's network in)\n";
  } else {
    io.out << "  (anyone on these networks can read the results)\n";
  }
  io.out << "  Ctrl-C ends it.\n" << std::flush;

  // What was told last while the results could not be read, so it is told once.
  std::string told;
  bool in_use = false;  // the files changed while another program held them: looked at every tick
  while (SleepUnlessStopped(kTick)) {
    const FilesMark now = MarkFiles();
    if (now == built && !in_use) continue;
    const ClubReader::Outcome outcome = reader.Read(reading);
    in_use = outcome == ClubReader::Outcome::kInUse;
    if (outcome != ClubReader::Outcome::kRead) {
      if (outcome == ClubReader::Outcome::kFailed) built = now;  // looked at again when the files change
      if (reading.message != told) {
        told = reading.message;
        io.out << Clock() << " the results cannot be read now; the page keeps those of " << built_at << ":\n"
               << Indented(reading.message)
               << (in_use && !reader.shared() ? "  (" + std::string(kSwitchToShared) + ")\n" : std::string())
               << std::flush;
      }
      continue;
    }
    told.clear();
    built = reading.mark;
    built_at = Clock();
    if (!reading.message.empty()) io.out << Indented(reading.message);
    live = MakeLiveResults(reading.records, Heading(args));
    if (live.version == version) continue;  // the files changed, the results did not
    version = live.version;
    const std::string summary = Ranked(live) + LeftOut(live);
    server.Publish(std::move(live.routes));
    if (!args.quiet) io.out << built_at << " results: " << summary << "\n" << std::flush;
  }
  server.Stop();
  const http::ServerCounts counts = server.counts();
  if (!args.quiet) {
    io.out << "serve: ended by " << SignalName(StopSignal()) << " after answering " << counts.answered
           << (counts.answered == 1 ? " request" : " requests") << "\n";
  }
  return ExitForSignal(StopSignal());
}

}  // namespace tool
