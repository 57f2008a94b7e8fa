// The choice editor: a multiple-choice field stepped through its values.
//
// Contract: edits field (a ChoiceKind field of screen, its current field) until a
// command leaves it and returns that command. "+" or the space bar steps the variable
// forward and "-" backward through the field's ChoiceProc, each step followed by the
// screen's PostEditProc; Ctrl-R and Esc put back the bytes the variable had on entry.
// A choice field is never validated. The cursor shape and Ctrl-Break check are restored
// on return.
#pragma once

#include <cstdint>

#include "entry/entry_field.h"
#include "entry/entry_screen.h"

namespace entry {

std::uint8_t EditChoiceField(EntryScreen& screen, EntryField& field);

}  // namespace entry
