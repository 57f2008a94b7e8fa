// The entry engine's command numbers and the reading of commands from the keyboard.
//
// Contract: commands are read through the console's ReadCommand on its EntryCommands
// table, with the entry key reader (entry_defaults.h) and the console's wait-for-release
// mouse option switched on for the wait and restored afterwards.
#pragma once

#include <cstdint>

#include "console/keys.h"

namespace entry {

enum EntryCommand : std::uint8_t {
  kNoCommand = 0,
  kTypeChar = 1,
  kLiteralChar = 2,
  kRestoreField = 3,
  kFieldStart = 4,
  kFieldEnd = 5,
  kCharLeft = 6,
  kCharRight = 7,
  kWordLeft = 8,
  kWordRight = 9,
  kDeleteLeft = 10,
  kDeleteChar = 11,
  kClearField = 12,
  kDeleteToSegmentEnd = 13,
  kDeleteToSegmentStart = 14,
  kDeleteWord = 15,
  kToggleInsert = 16,
  kFieldHelp = 17,
  kNextSegment = 18,
  kPreviousSegment = 19,
  kNextChoice = 20,
  kPreviousChoice = 21,
  kNextField = 22,
  kPreviousField = 23,
  kFieldBelow = 24,
  kFieldAbove = 25,
  kLeaveForward = 26,
  kLeaveBackward = 27,
  kToFirstField = 28,
  kToLastField = 29,
  kTopRowField = 30,
  kBottomRowField = 31,
  kUserExit = 32,  // 32 … 42
  kLastUserExit = 42,
  kDone = 43,
  kAbort = 44,
  kToggleValue = 45,
  kMouseSelect = 46,
};

inline bool IsUserExit(std::uint8_t command) {
  return command >= kUserExit && command <= kLastUserExit;
}

// Reads one command; key is the last key word read (its character serves command 1).
std::uint8_t ReadEntryCommand(console::KeyWord& key);

}  // namespace entry
