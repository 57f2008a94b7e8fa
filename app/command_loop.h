// The command loop of the main screen: the one main loop of the program.
//
// Each pass shows the header line " Main Menu " and the menu line, lets the Browser
// list the whole index KeyNumber from the current entry (AppState, app_state.h) until
// it returns a command, and carries the command out:
//   2 Modify, 30 Add, 31 Delete, 32 Search, 33 next key order, 34 Filter, 36 Print,
//   37 Status (the MainMenuCommands below), 28 Rebuild (rebuild_command.h),
//   3 Quit after "Quit program?" [N]; every other number re-enters the Browser.
// After Add and Filter the current entry is shown on the window's top row.
// When the Browser has nothing to show: with filtering on, "No records found matching
// current filter. Filtering disabled." and the filter is switched off; otherwise
// "There are no records. Add one?" [Y] leads to Add, No to the Quit question.
// When the Browser reports a record-store failure: "Disk error, aborting." for 2 s,
// the IsamError notice, and the loop ends for the program to end.
//
// The fileblock must be open (open_fileblock.h) and the main-menu keys bound
// (main_menu.h). The commands fire between two Browse calls, each at most once per
// pass; they may use the record store, the console and the application state.
#pragma once

#include <cstdint>
#include <functional>

namespace app {

// The commands behind the main-menu keys; an empty one does nothing.
struct MainMenuCommands {
  std::function<void()> modify;    // Enter on a participant
  std::function<void()> add;       // F2
  std::function<void()> remove;    // F3
  std::function<void()> search;    // F4
  std::function<void()> next_key;  // F5
  std::function<void()> filter;    // F6
  std::function<void()> print;     // F8
  std::function<void()> status;    // F9
  // Switches Browser filtering off when no participant passes the filter; empty: the
  // Browser's filter is cleared.
  std::function<void()> filtering_off;
};

enum class LoopEnd {
  kQuit,   // Quit confirmed: the fileblock is open and is to be closed
  kAbort,  // a failure that ends the program at once
};

// Runs passes until Quit is confirmed or a failure ends the program.
LoopEnd RunCommandLoop(const MainMenuCommands& commands);

}  // namespace app
