#include "tool/commands.h"
#include "tool/tool_session.h"

namespace tool {

int RunTool(std::span<const std::string> args, Streams io) {
  std::string error;
  const auto parsed = ParseArguments(args, error);
  if (!parsed) {
    io.err << "archery-tool: " << error << "\n";
    return kExitFailed;
  }
  if (parsed->help) {
    io.out << HelpText(parsed->command);
    return kExitOk;
  }
  switch (parsed->command) {
    case Command::kCreate: return CreateCommand(*parsed, io);
    case Command::kImport: return ImportCommand(*parsed, io);
    case Command::kRemove: return RemoveCommand(*parsed, io);
    case Command::kExport: return ExportCommand(*parsed, io);
    case Command::kCheck: return CheckCommand(*parsed, io);
    case Command::kDump: return DumpCommand(*parsed, io);
    case Command::kStats: return StatsCommand(*parsed, io);
    case Command::kRebuild: return RebuildCommand(*parsed, io);
    case Command::kResults: return ResultsCommand(*parsed, io);
    case Command::kPrint: return PrintCommand(*parsed, io);
    case Command::kClubName: return ClubNameCommand(*parsed, io);
    case Command::kNone: break;
  }
  io.out << HelpText(Command::kNone);
  return kExitFailed;
}

}  // namespace tool
