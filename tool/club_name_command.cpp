// club-name: sets, shows or clears the club's name in club.conf beside the club's files
// (participant/club_name.h). Needs neither the record store nor the club lock: the
// programs read the name only when they start or write a page, and the file is
// replaced whole.
#include "participant/club_name.h"
#include "tool/commands.h"
#include "tool/tool_session.h"

namespace tool {

int ClubNameCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.EnterDirectory(args.directory)) return kExitFailed;
  const std::string here;  // the club's folder: the session works in it
  std::string error;
  if (args.clear && args.file_given) {
    io.err << "archery-tool: club-name takes a NAME or --clear, not both; see archery-tool club-name --help\n";
    return kExitFailed;
  }
  if (args.clear) {
    if (!participant::RemoveClubName(here, error)) {
      io.err << "archery-tool: " << error << "\n";
      return kExitFailed;
    }
    io.out << "club-name: none set; the club program shows \"Your club name goes here\"\n";
    return kExitOk;
  }
  if (args.file_given) {
    if (!participant::WriteClubName(here, args.file, error)) {
      io.err << "archery-tool: the club's name is not set: " << error << "\n";
      return kExitFailed;
    }
    io.out << "club-name: " << participant::ReadClubName(here).utf8 << "\n";
    return kExitOk;
  }
  const participant::ClubName name = participant::ReadClubName(here);
  switch (name.outcome) {
    case participant::ClubName::Outcome::kNone:
      io.out << "club-name: none set\n";
      return kExitOk;
    case participant::ClubName::Outcome::kSet:
      io.out << "club-name: " << name.utf8 << "\n";
      return kExitOk;
    case participant::ClubName::Outcome::kBad: break;
  }
  io.err << "archery-tool: " << name.error << "\n";
  return kExitFailed;
}

}  // namespace tool
