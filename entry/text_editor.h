// The text editor: one string, user, integer or yes/no field edited through its picture.
//
// Contract: edits field (which must belong to screen and be its current field) until a
// command leaves it, and returns that command. On leaving with anything but Esc (44)
// in a screen that is not read-only, the text is accepted only when every editable
// position takes its character and the field's ValidateProc agrees; otherwise the
// error is reported (ErrorProc or a beep), the PreEditProc fires again and editing goes
// on. The edit text changes only when accepted. The console's cursor shape, Ctrl-Break
// check and NumLock state are restored on return; the insert mode is global and kept.
//
// start: 0 cursor at the first position (after the text with CursorAtEnd), 1 at the
// last visible position, 2 at the start of the last segment, 3 at the start of the
// last word.
//
// Fields with RightToLeftNumber belong to a right-to-left numeric editor that no screen
// of this program selects; they are edited here like any other text field.
#pragma once

#include <cstdint>

#include "entry/entry_field.h"
#include "entry/entry_screen.h"

namespace entry {

std::uint8_t EditTextField(EntryScreen& screen, EntryField& field, int start);

}  // namespace entry
