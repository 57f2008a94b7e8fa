// RunEntryScreen: editing a whole entry screen, field after field, until a command
// ends it.
//
// Contract: edits the screen beginning at field start_index (0 when beyond the last
// field) and returns the command that ended it: 26 or 27 (past the last or first field
// with wrap mode 2, or PgDn/PgUp), 32 … 42 (user exits, exit fields), 43 Done, 44 Abort,
// 45 (a click on a current field that reports clicks and holds no yes/no value);
// 0 when the screen has no signature or no enterable field (nothing is drawn then).
// Each accepted field is converted back into its variable when it is left; Esc discards
// only the current field's edit. Done and the other ends (but not Abort, user exits and
// 45) are refused while a Required field is blank: that field becomes current with
// "Field is required.". With read_only the fields are visited but nothing is changed,
// converted back or validated.
//
// current_field and current_index stay on the field where the screen ended, so passing
// current_index back as start_index resumes there. The screen's hooks fire as
// entry_screen.h says; they must not run the same screen again.
#pragma once

#include <cstdint>

#include "entry/entry_screen.h"

namespace entry {

std::uint8_t RunEntryScreen(EntryScreen& screen, std::uint16_t start_index, bool read_only);

}  // namespace entry
