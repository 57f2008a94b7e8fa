// The program from start to end: start-up, the main menu's keys and menu line, the
// command loop of the main screen, and the commands bound to the main-menu keys.
//
// Everything runs on the current console (console/console.h) in the program's one
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "participant/participant.h"

namespace app {

// ---- Main menu ----
//
// The command numbers with which the Browser hands the main-menu keys
// back to the command loop, their key bindings, and the menu line on row 25 whose
// words a click selects.
//
// BindMainMenuKeys changes the program's BrowserCommands table (console/commands.h)
// once at start-up: F1, Home and End change in place, F2-F6 and F8-F10 are added; F7
// stays unbound. MessageLineClick is the Browser's ClickProc: it fires for a left
// click the Browser does not take itself and only sets the command; the words of the
// menu line and the F1 mention above it (keys_help.h) answer.

// Commands of the main list: the Browser's own 2 (Enter) and 3 (Esc) and the exit
// commands bound here.
enum MainCommand : std::uint8_t {
  kCommandModify = 2,
  kCommandQuit = 3,
  kCommandFarRight = 16,
  kCommandFarLeft = 17,
  kCommandRebuild = 28,
  kCommandHelp = 29,  // F1: the keys of the main list (keys_help.h)
  kCommandAdd = 30,
  kCommandDelete = 31,
  kCommandSearch = 32,
  kCommandNextKey = 33,
  kCommandFilter = 34,
  kCommandPrint = 36,
  kCommandStatus = 37,
};

inline constexpr std::string_view kMenuLine =
    "  F2-Add F3-Del F4-Find F5-Key F6-Filter F8-Print F9-Info F10-Rebuild Esc-Quit";

// Binds the main-menu keys into BrowserCommands; false when a binding was refused
// (the table holds the built-in entries, so it never is).
bool BindMainMenuKeys();

// A click on row 25 over a word of the menu line sets that word's command, one on the
// F1 mention command 29; any other cell leaves the command as it is.
void MessageLineClick(int column, int row, std::uint8_t& command);

// ---- Command loop ----
//
// The one main loop of the program. Each pass shows the header line " Main Menu " and
// the menu line, lets the Browser list the whole index key_number from the current
// entry (AppState, app_state.h) until it returns a command, and carries the command out:
//   2 Modify, 30 Add, 31 Delete, 32 Search, 33 next key order, 34 Filter, 36 Print,
//   37 Status (the MainMenuCommands below), 28 Rebuild (open_fileblock.h), 29 the
//   keys of the main list (keys_help.h), 3 Quit after "Quit program?" [N]; every other
//   number re-enters the Browser.
// After Add and Filter the current entry is shown on the window's top row.
// When the Browser has nothing to show: with filtering on, "No records found matching
// current filter. Filtering disabled." and the filter is switched off; otherwise
// "There are no records. Add one?" [Y] leads to Add, No to the Quit question.
// When the Browser reports a record-store failure: "Disk error, aborting." for 2 s,
// the IsamError notice, and the loop ends for the program to end.
//
// The fileblock must be open (open_fileblock.h) and the main-menu keys bound
// (BindMainMenuKeys). The commands fire between two Browse calls, each at most once per
// pass; they may use the record store, the console and the application state.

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

// ---- The standard commands ----
//
// The commands the program carries out for the main-menu keys: the application's own
// Add, Modify, Delete, Search, next key order, Filter, Print and Status commands, bound
// for the command loop, and the filter's own switch for when nothing passes it. They
// work on the fileblock of the run (open_fileblock.h) and the application state.

MainMenuCommands StandardCommands();

// ---- Start-up ----
//
// The program from start to end: the club's name (participant/club_name.h, in the
// fileblock's folder), the banner, the colour set, the participant form, the record store, the
// Save-mode question, the fileblock (open_fileblock.h), the main-menu keys and mouse
// settings of the Browser, then the command loop until Quit is confirmed. A club-name
// file that cannot serve is told in a notice on the Initializing screen.
//
// Every path ends with exit code 0 (a fatal error in the form's definition ends the
// process with 1 from inside the form's definition). RunProgram returns with the
// record store stopped, every fileblock closed and the club lock released, whichever
// way it ended, so that it may run again in the same process (tests do).

inline constexpr int kBannerMs = 5000;
inline constexpr int kHeapToLeave = 10000;

struct ProgramSetup {
  std::string fileblock_name = participant::kParticipantFileblock;  // "Arch" in the working directory
  MainMenuCommands commands;
};

// The title screen: a shaded screen with a box naming the club (AppState::club_name, or
// "Your Club Name") and the program. At start-up it stays kBannerMs, or until a key is
// pressed; that key is used up.
void ShowBanner();

// Runs the program; returns its exit code.
int RunProgram(const ProgramSetup& setup);

// Ends a run: the fileblock closed as FileblockClose closes it, the record store
// stopped, the club's files given free. RunProgram calls it on every way out; the
// terminal's shutdown procedure (a signal, Esc on the size notice) calls it for an
// ending from outside the command loop. Waits for nothing; calling it again does
// nothing more.
void FinishRun();

}  // namespace app
