// The main menu: the command numbers with which the Browser hands the main-menu keys
// back to the command loop, their key bindings, and the menu line on row 25 whose
// words a click selects.
//
// BindMainMenuKeys changes the program's BrowserCommands table (console/commands.h)
// once at start-up: F1, Home and End change in place, F2-F6 and F8-F10 are added; F7
// stays unbound. MessageLineClick is the Browser's ClickProc: it fires for a left
// click the Browser does not take itself and only sets the command.
#pragma once

#include <cstdint>
#include <string_view>

namespace app {

// Commands of the main list: the Browser's own 2 (Enter) and 3 (Esc) and the exit
// commands bound here.
enum MainCommand : std::uint8_t {
  kCommandModify = 2,
  kCommandQuit = 3,
  kCommandFarRight = 16,
  kCommandFarLeft = 17,
  kCommandRebuild = 28,
  kCommandNone = 29,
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

// A click on row 25 over a word of the menu line sets that word's command; any other
// cell leaves the command as it is.
void MessageLineClick(int column, int row, std::uint8_t& command);

}  // namespace app
