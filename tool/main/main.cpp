// archery-tool: the command-line companion of the club program.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tool/commands.h"
#include "tool/stop_signals.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Before the record store starts, which passes SIGTERM and SIGHUP on to these.
  tool::InstallStopSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  tool::FdSource standard_input(STDIN_FILENO, false);
  tool::Streams io{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1, &standard_input};
  const int code = tool::RunTool(args, io);
  std::cout.flush();
  return code;
}
