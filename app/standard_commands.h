// The commands the program carries out for the main-menu keys: the application's own
// Add, Modify, Delete, Search, next key order, Filter, Print and Status commands,
// bound for the command loop (command_loop.h), and the filter's own switch for when
// nothing passes it. They work on the fileblock of the run
// (open_fileblock.h) and the application state.
#pragma once

#include "app/command_loop.h"

namespace app {

MainMenuCommands StandardCommands();

}  // namespace app
