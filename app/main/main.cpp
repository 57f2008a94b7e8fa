// The club's scores database on the terminal. Run it in the folder that holds the
// club's files (Arch.DAT, Arch.IX, ...); it takes no arguments.
//
// Ending: Esc confirmed closes the fileblock and ends with exit code 0. SIGTERM and
// SIGHUP end the program at its next wait for a key; the record store's exit hook then
// closes the open fileblock, so the files stay consistent.
#include "app/startup.h"
#include "console/terminal.h"

int main() {
  console::TerminalConsole terminal;
  app::ProgramSetup setup;
  setup.commands = app::StandardCommands();
  return app::RunProgram(setup);
}
