/*
 * Gives function keys and mouse clicks the same command numbers. BindMainMenuKeys enters the key
 * table into the Browser's commands, while MessageLineClick looks a click up in the column table
 * and reports through its reference argument.
 */
#include "app/main_menu.h"

#include <array>

#include "app/screen_layout.h"
#include "console/commands.h"
#include "console/keys.h"

namespace app {
namespace {

struct Binding {
  std::uint8_t command;
  console::KeyWord key;
};

constexpr std::array<Binding, 11> kBindings = {{
    {kCommandNone, console::kKeyF1},
    {kCommandAdd, console::kKeyF2},
    {kCommandDelete, console::kKeyF3},
    {kCommandSearch, console::kKeyF4},
    {kCommandNextKey, console::kKeyF5},
    {kCommandFilter, console::kKeyF6},
    {kCommandPrint, console::kKeyF8},
    {kCommandStatus, console::kKeyF9},
    {kCommandRebuild, console::kKeyF10},
    {kCommandFarRight, console::kKeyEnd},
    {kCommandFarLeft, console::kKeyHome},
}};

// The words of the menu line: first and last column (1-based) and their command.
struct MenuWord {
  int first;
  int last;
  std::uint8_t command;
};

// The columns follow the text of kMenuLine and must change with it: F2-Add fills columns 3 to 8,
// and column 9 is the blank before the next word.
constexpr std::array<MenuWord, 9> kMenuWords = {{
    {3, 8, kCommandAdd},
    {10, 15, kCommandDelete},
    {17, 23, kCommandSearch},
    {25, 30, kCommandNextKey},
    {32, 40, kCommandFilter},
    {42, 49, kCommandPrint},
    {51, 57, kCommandStatus},
    {59, 69, kCommandRebuild},
    {71, 78, kCommandQuit},
}};

}  // namespace

bool BindMainMenuKeys() {
  bool all = true;
  // The call stands left of && so that a refused binding does not keep the later ones from being
  // tried.
  for (const Binding& b : kBindings) all = console::BindBrowserKeys(b.command, 1, b.key) && all;
  return all;
}

void MessageLineClick(int column, int row, std::uint8_t& command) {
  if (row != kMessageRow) return;
  for (const MenuWord& word : kMenuWords) {
    // Both ends belong to the word, and the ranges do not overlap, so at most one can match.
    if (column >= word.first && column <= word.last) {
      command = word.command;
      return;
    }
  }
}

}  // namespace app
