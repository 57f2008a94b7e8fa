// Small pieces shared by the text and choice editors.
//
// Contract: ConsoleEditState saves the console's cursor shape and Ctrl-Break check
// when an edit starts, switches the check off (Ctrl-Break then arrives as a key) and
// puts both back when it ends.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "entry/entry_field.h"
#include "entry/entry_screen.h"

namespace entry {

class ConsoleEditState {
 public:
  ConsoleEditState() : shape_(console::CursorShape()), ctrl_break_(console::CtrlBreakCheck()) {
    console::SetCtrlBreakCheck(false);
  }
  ~ConsoleEditState() {
    console::SetCtrlBreakCheck(ctrl_break_);
    console::SetCursorShape(shape_);
  }
  ConsoleEditState(const ConsoleEditState&) = delete;
  ConsoleEditState& operator=(const ConsoleEditState&) = delete;

 private:
  std::uint16_t shape_;
  bool ctrl_break_;
};

// The beep for a key that means nothing here, when the screen beeps on errors.
void BeepOnError(const EntryScreen& screen);

// The help hook with kind 4, no data and the field's help index, when one is installed.
void CallFieldHelp(const EntryField& field);

// Half block cursor while inserting, underline while overwriting; the keyboard's insert
// flag follows the engine's insert mode.
void ShowInsertModeCursor(bool overwriting);

// The command set an editor allows; any other command is read as 0.
bool TextCommandAllowed(std::uint8_t command, bool movement_only);
bool ChoiceCommandAllowed(std::uint8_t command, bool read_only);

}  // namespace entry
