// Turns fuzz bytes into the keys and clicks of a scripted console, weighted toward the
// keys the programs give meaning to, so that a few bytes already drive a form or a
// menu somewhere.
//
// Each step starts with a byte b:
//   b < 0x60        the character 0x20 + b typed
//   0x60..0xBF      a key of the table below
//   0xC0..0xDF      a code page 437 character 0x80..0xFF (the next byte)
//   0xE0..0xEF      a left click at (next byte % 80 + 1, next byte % 25 + 1)
//   0xF0..0xF7      a right click there
//   0xF8..0xFB      a pause of 10 × the next byte ms
//   0xFC, 0xFD      a notch of the wheel, up or down, at a cell as for a click
//   0xFE, 0xFF      a drag: a left press at a cell, moves to a second cell (0xFF: and a
//                   third), the release there
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "console/keys.h"
#include "console/scripted_console.h"
#include "fuzz/fuzz_input.h"

namespace fuzz {

inline constexpr console::KeyWord kScriptKeys[] = {
    console::kKeyF1,       console::kKeyF2,      console::kKeyF3,       console::kKeyF4,
    console::kKeyF5,       console::kKeyF6,      console::kKeyF7,       console::kKeyF8,
    console::kKeyF9,       console::kKeyF10,     console::kKeyHome,     console::kKeyUp,
    console::kKeyPgUp,     console::kKeyLeft,    console::kKeyRight,    console::kKeyEnd,
    console::kKeyDown,     console::kKeyPgDn,    console::kKeyIns,      console::kKeyDel,
    console::kKeyCtrlLeft, console::kKeyCtrlRight, console::kKeyCtrlEnd, console::kKeyCtrlPgDn,
    console::kKeyCtrlHome, console::kKeyCtrlPgUp, console::kKeyShiftTab, console::kKeyTab,
    console::kKeyEnter,    console::kKeyCtrlEnter, console::kKeyEsc,    console::kKeyBackspace,
    console::kKeyCtrlBackspace, console::kKeySpace, console::kKeyCtrlA, console::kKeyCtrlC,
    console::kKeyCtrlD,    console::kKeyCtrlE,   console::kKeyCtrlF,    console::kKeyCtrlG,
    console::kKeyCtrlH,    console::kKeyCtrlJ,   console::kKeyCtrlK,    console::kKeyCtrlQ,
    console::kKeyCtrlR,    console::kKeyCtrlS,   console::kKeyCtrlT,    console::kKeyCtrlV,
    console::kKeyCtrlX,    console::kKeyCtrlY,   console::kKeyCtrlBreak, console::kKeyF11,
    console::kKeyF12,      console::kKeyCentre,  console::kKeyCtrlUp,   console::kKeyCtrlDown,
};

// Adds at most `most` steps from in to the script.
inline void AddKeys(FuzzInput& in, console::ScriptedConsole& script, size_t most) {
  constexpr size_t kKeys = sizeof(kScriptKeys) / sizeof(kScriptKeys[0]);
  for (size_t step = 0; step < most && !in.empty(); ++step) {
    const uint8_t b = in.Byte();
    if (b < 0x60) {
      script.Text(std::string(1, static_cast<char>(0x20 + b)));
    } else if (b < 0xC0) {
      script.Key(kScriptKeys[(b - 0x60) % kKeys]);
    } else if (b < 0xE0) {
      script.Text(std::string(1, static_cast<char>(0x80 | in.Byte())));
    } else if (b < 0xF8 || b >= 0xFC) {
      const auto cell = [&in] {
        const int column = in.Byte() % 80 + 1;
        return std::pair{column, in.Byte() % 25 + 1};
      };
      const auto [column, row] = cell();
      if (b < 0xF8) {
        script.Click(column, row, b < 0xF0 ? console::kButtonLeft : console::kButtonRight);
      } else if (b < 0xFE) {
        script.Wheel(column, row, b == 0xFC);
      } else {
        script.Press(column, row, console::kButtonLeft);
        auto to = cell();
        script.Move(to.first, to.second);
        if (b == 0xFF) {
          to = cell();
          script.Move(to.first, to.second);
        }
        script.Release(to.first, to.second);
      }
    } else {
      script.Wait(10 * in.Byte());
    }
  }
}

}  // namespace fuzz
