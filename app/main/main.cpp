// The club's scores database on the terminal. Run it in the folder that holds the
// club's files (Arch.DAT, Arch.IX, ...) or name that folder: archery DIR; it also answers
// --help and --version.
//
// Ending: Esc confirmed closes the fileblock and ends with exit code 0. SIGTERM, SIGHUP
// and Esc on the terminal-too-small notice end the program at its next wait; the
// terminal's shutdown procedure then closes the fileblock (the record store's exit hook
// would as well), so the files stay consistent.
#include <iostream>
#include <string>
#include <vector>

#include "app/program_arguments.h"
#include "app/startup.h"
#include "console/terminal.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto code = app::AnswerProgramArguments(args, std::cout, std::cerr)) {
    return app::FinishStandardOutput(*code, std::cerr);
  }
  console::TerminalConsole terminal;
  console::TerminalConsole::SetShutdownProc([](int) { app::FinishRun(); });
  app::ProgramSetup setup;
  setup.commands = app::StandardCommands();
  return app::RunProgram(setup);
}
