// The club's scores database on the terminal. Run it in the folder that holds the
// club's files (Arch.DAT, Arch.IX, ...); it takes no arguments.
//
// Ending: Esc confirmed closes the fileblock and ends with exit code 0. SIGTERM, SIGHUP
// and Esc on the terminal-too-small notice end the program at its next wait; the
// terminal's shutdown procedure then closes the fileblock (the record store's exit hook
// would as well), so the files stay consistent.
#include "app/startup.h"
#include "console/terminal.h"

int main() {
  console::TerminalConsole terminal;
  console::TerminalConsole::SetShutdownProc([](int) { app::FinishRun(); });
  app::ProgramSetup setup;
  setup.commands = app::StandardCommands();
  return app::RunProgram(setup);
}
