#include "tool/commands.h"
#include "tool/stop_signals.h"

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
  if (parsed->version) {
    io.out << VersionText() << "\n";
    return kExitOk;
  }
  const int code = parsed->command->run(*parsed, io);
  // A command that had nothing to stop at (check, stats) still ends as stopped: it has
  // closed everything by now.
  if (StopSignal() != 0 && code < 128) return ExitForSignal(StopSignal());
  return code;
}

}  // namespace tool
