// A console for tests: the same screen model and input logic as the terminal,
// with keys and clicks taken from a script and the screen read back as rows.
//
//   console::ScriptedConsole script;            // current console while it lives
//   script.Key(console::kKeyF2).Text("Smith").Key(console::kKeyEnter);
//   script.Click(10, 5);                        // left button at column 10, row 5
//   script.Then([&] { EXPECT_EQ(script.RowUtf8(25).substr(0, 5), " Quit"); });
//   RunTheCodeUnderTest();
//   EXPECT_EQ(script.RowText(3).substr(1, 5), "Smith");
//   EXPECT_EQ(script.AttrRuns(1), "1F*80");
//
// Time is virtual: it starts at 0, Pause advances it, each poll (KeyWaiting,
// ButtonDown) advances it by 1 ms and GiveTimeSlice by 10 ms; nothing sleeps.
// Wait(ms) makes the following input arrive that much later, so a polling loop
// sees "no key" until then.
//
// When the script has run out and the code under test waits for input (a
// blocking read, or 10000 polls in a row that find nothing) the test cannot go
// on: the console prints where the script ended and the screen to stderr and
// aborts the process, so the test fails at once instead of hanging. A test that
// wants a defined answer instead calls SetExhaustedKey: reads then return that
// key (up to 1000 times before the abort).
//
// A long tail of steps that the code under test may never reach (keys that end a
// program from wherever it stands, say) can be made on demand: MoreSteps(more) calls
// more each time the script has run out, before the console counts it as run out;
// more adds steps and returns true, or returns false when it has no more. The code
// under test meets the same steps as if they had all been added at the start.
//
// Then callbacks: a Then runs the first time the code under test waits for input
// (a read, KeyWaiting, ButtonDown or GiveTimeSlice) after it has read every key
// and click placed before the Then, so a check right after keys sees all that
// those keys did. Input the console drops counts as read: Ctrl-Break while the
// check is on, mouse events while they are off, clicks outside ConfinePointer.
// A Pause is not a wait for input (a beep or a timed message is part of handling
// the last key): a Then runs inside a Pause only when a Wait placed before it
// runs out there, as in Key(kKeyF9).Wait(100).Then(see the timed message).
// Two misuses end the test at once with a message instead of checking nothing
// or checking too early:
//   - the code waits for a click while keys before a Then are still unread (they
//     wait for a key read that can only come later): put the Then after the click;
//   - the ScriptedConsole is destroyed with a Then never run: the code stopped
//     asking for input before it got there.
// The script, the callbacks and the reads run on the test's thread; a callback may
// call any console function and add to the script.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace console {

class ScriptDevice;

class ScriptedConsole {
 public:
  ScriptedConsole();  // installs itself; the previous console comes back at destruction
  ~ScriptedConsole();
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  // Script steps, in the order they are to arrive.
  ScriptedConsole& Key(KeyWord key);
  ScriptedConsole& Keys(std::initializer_list<KeyWord> keys);
  ScriptedConsole& Text(std::string_view cp437);  // each byte typed as its key word
  ScriptedConsole& Utf8(std::string_view utf8);   // typed text, converted to code page 437
  // A press and its release of `buttons` at the cell (1-based), arriving together.
  ScriptedConsole& Click(int column, int row, std::uint8_t buttons = kButtonLeft);
  ScriptedConsole& Press(int column, int row, std::uint8_t buttons);
  ScriptedConsole& Release(int column, int row);
  // A notch of the wheel at the cell: up (away from the operator) or down.
  ScriptedConsole& Wheel(int column, int row, bool up);
  // The pointer moved to the cell while a button is held.
  ScriptedConsole& Move(int column, int row);
  ScriptedConsole& Wait(int milliseconds);
  ScriptedConsole& Then(std::function<void()> callback);

  ScriptedConsole& MoreSteps(std::function<bool()> more);

  void SetExhaustedKey(KeyWord key);
  void SetVideoMode(int mode);         // 3 at start
  void SetMousePresent(bool present);  // true at start
  bool Exhausted() const;              // every step of the script was taken (MoreSteps ended)
  std::size_t Remaining() const;       // steps not yet taken (of those made so far)

  Console& console() { return *console_; }
  const Screen& screen() const { return console_->screen(); }

  // Reading the screen back (rows 1..25).
  std::string RowText(int row) const;  // 80 code page 437 bytes
  std::string RowUtf8(int row) const;  // the same row as UTF-8, for readable comparisons
  std::string RowAttrs(int row) const; // 80 attribute bytes
  std::string AttrRuns(int row) const; // e.g. "1F*10 6B*70"
  std::string ScreenUtf8() const;      // all rows, each followed by a newline

  // What the speaker did: each Tone's frequency, in order, and ToneOff calls.
  const std::vector<int>& Tones() const;
  int ToneOffs() const;
  // Mouse reporting as the console last set it.
  bool MouseReporting() const;

 private:
  ScriptDevice* device_;  // owned by console_
  std::unique_ptr<Console> console_;
  Console* previous_;
};

}  // namespace console
