// archery-tool: the command-line companion of the club program.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "participant/output_file.h"
#include "tool/commands.h"
#include "tool/stop_signals.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Before the record store starts, which passes SIGTERM and SIGHUP on to these.
  tool::InstallStopSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  tool::FdSource standard_input(STDIN_FILENO, false);
  // The standard output through write(2), so that a failed write keeps its reason.
  participant::DescriptorBuffer standard_output_buffer(STDOUT_FILENO);
  std::ostream standard_output(&standard_output_buffer);
  tool::Streams io{std::cin, standard_output, std::cerr, isatty(STDERR_FILENO) == 1, &standard_input,
                   [&] { return standard_output_buffer.failed(); }};
  return tool::RunTool(args, io);
}
