// The club's scores database on the terminal. Run it in the folder that holds the
// club's files (Arch.DAT, Arch.IX, ...) or name that folder: archery DIR; it also answers
// --help and --version.
//
// Ending: Esc confirmed closes the fileblock and ends with exit code 0. SIGTERM and
// SIGHUP end the program at its next wait for a key; the record store's exit hook then
// closes the open fileblock, so the files stay consistent.
#include <iostream>
#include <string>
#include <vector>

#include "app/program_arguments.h"
#include "app/startup.h"
#include "console/terminal.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto code = app::AnswerProgramArguments(args, std::cout, std::cerr)) return *code;
  console::TerminalConsole terminal;
  app::ProgramSetup setup;
  setup.commands = app::StandardCommands();
  return app::RunProgram(setup);
}
