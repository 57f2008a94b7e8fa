/*
 * Gives the field editors their error beep, help call and insert cursor, and filters their
 * commands by plain number ranges. Renumbering a command therefore means rechecking the ranges
 * here.
 */
#include "entry/editor_support.h"

#include "entry/entry_defaults.h"

namespace entry {
namespace {

bool InRange(std::uint8_t c, int lo, int hi) { return c >= lo && c <= hi; }

// Read-only screens and exit fields: cursor movement, insert toggle, help, segments and
// everything that leaves the field.
bool MovementCommand(std::uint8_t c) {
  // Leaves out typing and restoring (1–3), deleting (10–15) and stepping a choice (20, 21): 12 is
  // refused, while 22, the next field, passes.
  return InRange(c, 4, 9) || InRange(c, 16, 19) || InRange(c, 22, 46);
}

}  // namespace

void BeepOnError(const EntryScreen& screen) {
  if (screen.beep_on_error) EntryBeep();
}

void CallFieldHelp(const EntryField& field) {
  const HelpHook& hook = GlobalEntryDefaults().help_hook;
  if (hook) hook(4, nullptr, field.help_index);
}

void ShowInsertModeCursor(bool overwriting) {
  if (overwriting) {
    console::UnderlineCursor();
  } else {
    console::HalfBlockCursor();
  }
  console::SetInsertState(GlobalEntryDefaults().insert_mode);
}

bool TextCommandAllowed(std::uint8_t command, bool movement_only) {
  return movement_only ? MovementCommand(command) : InRange(command, 1, 46);
}

bool ChoiceCommandAllowed(std::uint8_t command, bool read_only) {
  if (read_only) return MovementCommand(command);
  // Refuses what needs a text cursor or edits text, such as 4, 10 and 16, but keeps 20 and 21.
  return command == 1 || command == 3 || InRange(command, 6, 9) || InRange(command, 17, 46);
}

}  // namespace entry
