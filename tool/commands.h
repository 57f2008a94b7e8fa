// The commands of archery-tool, each a function of its parsed arguments and the
// streams it reads and writes, returning the exit code. RunTool parses a command line and
// runs the command (the table of commands is tool/command_table.cpp).
//
// The standard input is read only when a file argument is "-": through stdin_source when
// one is given (main gives the descriptor, so a stop signal ends a waiting read), else
// from `in`. `out` takes what the command produces (CSV, listings, the summary), `err`
// the messages about bad rows and failures and the progress line.
// Commands run one at a time in a process (they start and stop the record store). A
// command stopped by a signal (stop_signals.h) returns 128 + the signal. RunTool looks at
// `out` after every command, help and version included: output that could not be
// written (a full disk, a closed pipe's end) fails the command with 2 and a message.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "tool/byte_source.h"
#include "tool/command_line.h"

namespace tool {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFindings = 1;  // rows refused, findings of check
inline constexpr int kExitFailed = 2;    // could not run: usage, files, lock, store failure
// A command stopped by a signal: 128 + the signal.
inline int ExitForSignal(int signal) { return 128 + signal; }

// The threads a command may work on: --threads, else the processor cores the tool may run
// on (taskset and cgroups' cpusets count).
int ToolThreads(const ToolArguments& args);

struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool progress_on_terminal = false;  // err is a terminal: long commands show a progress line
  ByteSource* stdin_source = nullptr;  // the standard input for "-"; null: `in`
  // The errno of a write to `out` that failed, 0 when none is known (main's standard
  // output keeps it).
  std::function<int()> out_error = {};
};

int CreateCommand(const ToolArguments& args, Streams io);
int ImportCommand(const ToolArguments& args, Streams io);
int RemoveCommand(const ToolArguments& args, Streams io);
int ExportCommand(const ToolArguments& args, Streams io);
int CheckCommand(const ToolArguments& args, Streams io);
int DumpCommand(const ToolArguments& args, Streams io);
int StatsCommand(const ToolArguments& args, Streams io);
int RebuildCommand(const ToolArguments& args, Streams io);
int ResultsCommand(const ToolArguments& args, Streams io);
int PrintCommand(const ToolArguments& args, Streams io);
int ClubNameCommand(const ToolArguments& args, Streams io);
int StationsCommand(const ToolArguments& args, Streams io);
int SeasonCommand(const ToolArguments& args, Streams io);
int ServeCommand(const ToolArguments& args, Streams io);
int ShootCommand(const ToolArguments& args, Streams io);

// Parses args (without the program name) and runs the command; help and usage errors too.
int RunTool(std::span<const std::string> args, Streams io);

}  // namespace tool
