#include <sched.h>

#include <cstring>

#include "store/isam.h"
#include "tool/commands.h"
#include "tool/stop_signals.h"

namespace tool {

int ToolThreads(const ToolArguments& args) {
  if (args.threads > 0) return args.threads;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

namespace {

int Run(const ToolArguments& parsed, Streams io) {
  if (parsed.help) {
    io.out << HelpText(parsed.command);
    return kExitOk;
  }
  if (parsed.version) {
    io.out << VersionText() << "\n";
    return kExitOk;
  }
  // The bulk paths (import, rebuild) sort side by side on these; nothing else uses them.
  SetStoreThreads(ToolThreads(parsed));
  return parsed.command->run(parsed, io);
}

}  // namespace

int RunTool(std::span<const std::string> args, Streams io) {
  std::string error;
  const auto parsed = ParseArguments(args, error);
  if (!parsed) {
    io.err << "archery-tool: " << error << "\n";
    return kExitFailed;
  }
  int code = Run(*parsed, io);
  // What a command printed is its result: when the output could not take it, the
  // command did not succeed, whatever it did besides.
  io.out.flush();
  if (!io.out) {
    const int failed = io.out_error ? io.out_error() : 0;
    io.err << "archery-tool: writing the standard output failed"
           << (failed != 0 ? std::string(": ") + std::strerror(failed) : std::string()) << "\n";
    if (code < kExitFailed) code = kExitFailed;
  }
  // A command that had nothing to stop at (check, stats) still ends as stopped: it has
  // closed everything by now.
  if (StopSignal() != 0 && code < 128) return ExitForSignal(StopSignal());
  return code;
}

}  // namespace tool
