// What a console needs from the thing behind it: the real terminal
// (TerminalConsole) or a script (ScriptedConsole).
//
// A device shows the screen model, turns its input into key words and mouse
// events, keeps time and sounds the speaker. All the logic of reading keys and
// clicks (ReadKeyCode, ReadClick, the wait-for-release option, ...) lies in
// Console and is the same for every device.
#pragma once

#include <cstdint>
#include <deque>

#include "console/keys.h"
#include "console/screen.h"

namespace console {

struct MouseEvent {
  enum class Type {
    kPress,      // the buttons in `buttons` went down
    kRelease,    // every button is up
    kClick,      // a press and its release that arrived together
    kWheelUp,    // one notch of the wheel, away from the operator
    kWheelDown,  // one notch towards the operator
    kMotion,     // the pointer moved to the cell while a button is held
  };
  Type type = Type::kPress;
  std::uint8_t buttons = 0;  // kButtonLeft | kButtonRight | kButtonCentre (presses and clicks)
  int column = 1;            // the cell, 1-based
  int row = 1;
};

struct InputEvent {
  enum class Kind { kKey, kMouse };
  Kind kind = Kind::kKey;
  KeyWord key = 0;
  MouseEvent mouse;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Brings what the operator sees up to date with the model. Called before every
  // wait for input and every pause; cheap when nothing changed.
  virtual void Show(const Screen& screen) = 0;
  // Why the console pumps: the code waits for input (a read, a poll, an idle time
  // slice), or only lets time pass (Pause), keeping what is typed meanwhile.
  enum class PumpFor { kInput, kTime };
  // Waits up to timeout_ms for input (0: only takes what is there already; a
  // negative value: until at least one event arrives) and appends the events to
  // the console's queue, which holds what the console has not read yet.
  virtual void Pump(int timeout_ms, PumpFor why, std::deque<InputEvent>& events) = 0;
  // A monotonic clock in milliseconds.
  virtual std::int64_t NowMs() = 0;
  virtual void Tone(int hertz) = 0;
  virtual void ToneOff() = 0;
  virtual bool MousePresent() const = 0;
  // Mouse reporting on or off (only called when MousePresent): presses, releases and
  // the wheel, and where the terminal reports it the pointer's moves while a button is
  // held.
  virtual void SetMouseEvents(bool on) = 0;
  // 3 for a colour text display, 7 for a monochrome one.
  virtual int VideoMode() const = 0;
};

}  // namespace console
