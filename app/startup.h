// The program from start to end on the current console (console/console.h): the
// banner, the colour set, the participant form, the record store, the Save-mode
// question, the fileblock (open_fileblock.h), the main-menu keys and mouse settings of
// the Browser, then the command loop (command_loop.h) until Quit is confirmed.
//
// Every path ends with exit code 0 (a fatal error in the form's definition ends the
// process with 1 from inside the form's definition). RunProgram returns with the
// record store stopped, every fileblock closed and the club lock released, whichever
// way it ended, so that it may run again in the same process (tests do).
#pragma once

#include <string>

#include "app/command_loop.h"
#include "club/participant.h"

namespace app {

inline constexpr int kBannerMs = 5000;
inline constexpr int kHeapToLeave = 10000;

struct ProgramSetup {
  std::string fileblock_name = club::kParticipantFileblock;  // "Arch" in the working directory
  MainMenuCommands commands;
};

// The title screen: a shaded screen with a box naming the club and the program.
void ShowBanner();

// Runs the program; returns its exit code.
int RunProgram(const ProgramSetup& setup);

}  // namespace app
