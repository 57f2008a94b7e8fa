// stations: show or set how the club's stations work on its files (club.conf's line
// stations = shared | single, participant/club_stations.h).
#include "participant/club_lock.h"
#include "participant/club_stations.h"
#include "participant/participant.h"
#include "tool/commands.h"
#include "tool/tool_session.h"

namespace tool {

int StationsCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.EnterDirectory(args.directory)) return kExitFailed;
  const std::string here;  // the club's folder: the session works in it
  if (!args.file_given) {
    const participant::StationsSetting setting = participant::ReadStations(here);
    if (!setting.error.empty()) {
      io.err << "archery-tool: " << setting.error << "\n";
      return kExitFailed;
    }
    io.out << "stations: " << participant::StationsWord(setting.mode) << "\n";
    return kExitOk;
  }
  participant::StationsMode mode;
  if (args.file == "shared") {
    mode = participant::StationsMode::kShared;
  } else if (args.file == "single") {
    mode = participant::StationsMode::kSingle;
  } else {
    io.err << "archery-tool: stations takes shared or single, not " << args.file << "\n";
    return kExitFailed;
  }
  // Only while no program has the files: the single-user lock is had only then.
  participant::ClubLock lock;
  if (lock.Acquire(participant::kParticipantFileblock, false) != participant::ClubLock::Outcome::kHeld) {
    io.err << "archery-tool: stations cannot be switched while a program works on the files: " << lock.message()
           << "\n";
    return kExitFailed;
  }
  std::string error;
  if (!participant::WriteStations(here, mode, error)) {
    io.err << "archery-tool: " << error << "\n";
    return kExitFailed;
  }
  io.out << "stations: " << participant::StationsWord(mode) << "\n";
  return kExitOk;
}

}  // namespace tool
