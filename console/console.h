// The text console: an 80 x 25 screen of cells, the cursor, the keyboard, the
// mouse, the speaker and the clock, as free functions over the current console.
//
// How to use the console
// ----------------------
// The program creates one TerminalConsole (console/terminal.h) in main(); while
// it lives it is the current console, and every function below works on it.
// Tests create a ScriptedConsole (console/scripted_console.h) instead: it is the
// current console while it lives, takes its keys and clicks from a script and
// lets the test read the screen back as text rows and attribute rows.
//
//   console::TerminalConsole terminal;         // or: console::ScriptedConsole script;
//   console::ClearScreen();
//   console::DrawFrame(1, 2, 80, 24, 0x1F, 0x1E, " Title ");
//   console::PutText("Hello", 3, 2, 0x6B);     // text, row, column, attribute
//   console::KeyWord key = console::ReadKeyCode();
//
// Everything written goes into the screen model; the terminal is brought up to
// date before the console waits (for a key, a click or a pause), so callers never
// refresh. Text is code page 437 bytes; rows and columns count from 1; note which
// operations take (row, column) and which (column, row). Attributes are PC text
// attributes (foreground bits 0-3, background 4-6, blink 7).
//
// Without an installed console the functions work on a console that has no
// input: a read from it ends the program with a message.
//
// Key words and mouse buttons: console/keys.h. Command tables: console/commands.h.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "console/console_device.h"
#include "console/keys.h"
#include "console/screen.h"

namespace console {

struct PointerLimits {
  int left = 1;
  int top = 1;
  int right = kScreenColumns;
  int bottom = kScreenRows;
  bool operator==(const PointerLimits&) const = default;
};

// One console: the screen model, the input queue and the keyboard and mouse
// state, over a device. The free functions below call the current one.
class Console {
 public:
  explicit Console(std::unique_ptr<ConsoleDevice> device);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  ConsoleDevice& device() { return *device_; }

  // Shows the model now (normally done before every wait).
  void UpdateScreen();

  // Keyboard.
  bool KeyWaiting();
  KeyWord ReadKeyCode();
  std::uint8_t ReadChar();
  bool InsertState() const { return insert_state_; }
  void SetInsertState(bool on) { insert_state_ = on; }
  bool NumLockState() const { return num_lock_; }
  void SetNumLockState(bool on) { num_lock_ = on; }
  bool CtrlBreakCheck() const { return ctrl_break_check_; }
  void SetCtrlBreakCheck(bool on) { ctrl_break_check_ = on; }

  // Mouse.
  bool MousePresent() const { return device_->MousePresent(); }
  bool MouseEvents() const { return mouse_events_; }
  void SetMouseEvents(bool on);
  bool ButtonDown();
  KeyWord ReadClick();
  KeyWord ReadKeyOrClick();
  int ClickColumn() const { return click_column_; }
  int ClickRow() const { return click_row_; }
  bool WaitForRelease() const { return wait_for_release_; }
  void SetWaitForRelease(bool on) { wait_for_release_ = on; }
  bool WheelEvents() const { return wheel_events_; }
  void SetWheelEvents(bool on) { wheel_events_ = on; }
  void SetDragProc(std::function<void(int column, int row)> proc) { drag_proc_ = std::move(proc); }
  bool PointerShown() const { return pointer_shown_; }
  void SetPointerShown(bool shown) { pointer_shown_ = shown; }
  int PointerColumn() const { return pointer_column_; }
  int PointerRow() const { return pointer_row_; }
  void SetPointerPosition(int column, int row);
  const PointerLimits& CurrentPointerLimits() const { return pointer_limits_; }
  void ConfinePointer(const PointerLimits& limits) { pointer_limits_ = limits; }
  void SetTextPointer(std::uint16_t screen_mask, std::uint16_t cursor_mask);
  std::uint16_t PointerScreenMask() const { return pointer_screen_mask_; }
  std::uint16_t PointerCursorMask() const { return pointer_cursor_mask_; }

  // Sound and time.
  void Tone(int hertz);
  void ToneOff();
  void Pause(int milliseconds);
  bool PauseUntilKey(int milliseconds);
  std::uint32_t ClockTicks();
  void GiveTimeSlice();
  void WaitForInput(int timeout_ms);

  // Display.
  int VideoMode() const { return device_->VideoMode(); }
  bool ColourMapping() const { return colour_mapping_; }
  void SetColourMapping(bool on) { colour_mapping_ = on; }
  std::uint8_t MapColour(std::uint8_t attr) const;
  std::uint16_t StartCursorShape() const { return start_cursor_shape_; }

 private:
  enum class Want { kKey, kClick, kKeyOrClick };
  // Waits for the first event of the wanted kind; returns its key word.
  KeyWord Read(Want want);
  // Reads a click whose press is at queue_[index].
  KeyWord TakeClick(std::size_t index);
  // Waits up to timeout_ms for input (negative: until some arrives) and queues
  // what the console takes.
  void Pump(int timeout_ms, ConsoleDevice::PumpFor why = ConsoleDevice::PumpFor::kInput);
  void Poll();
  bool KeyInQueue() const;
  bool PressInQueue() const;
  std::uint8_t ButtonsAfterQueue() const;
  void ApplyMouse(const MouseEvent& event);
  // Whether an event that just arrived goes into the queue; keeps the keyboard's
  // insert flag and the pointer's position.
  bool Takes(const InputEvent& event);

  std::unique_ptr<ConsoleDevice> device_;
  Screen screen_;
  std::deque<InputEvent> queue_;
  int pending_scan_ = -1;  // ReadChar's second byte of an extended key
  bool mouse_events_ = false;
  std::uint8_t held_buttons_ = 0;
  int click_column_ = 1;
  int click_row_ = 1;
  std::int64_t start_ms_ = 0;
  std::uint16_t start_cursor_shape_ = kUnderlineShape;
  bool insert_state_ = true;      // Ins toggles it, as the keyboard does
  bool num_lock_ = false;
  bool ctrl_break_check_ = true;  // while on, Ctrl-Break is swallowed, not a key
  bool wait_for_release_ = false;
  bool wheel_events_ = false;
  std::function<void(int, int)> drag_proc_;
  bool pointer_shown_ = false;
  int pointer_column_ = 1;
  int pointer_row_ = 1;
  PointerLimits pointer_limits_;
  std::uint16_t pointer_screen_mask_ = 0xFFFF;
  std::uint16_t pointer_cursor_mask_ = 0x7700;
  bool colour_mapping_ = false;
};

// The current console; a console without input when none is installed.
Console& CurrentConsole();
// Makes `console` current (nullptr: none) and returns the one that was.
Console* InstallConsole(Console* console);

// ---- Screen (the current console's model) ----
void PutText(std::string_view text, int row, int column, std::uint8_t attr);
void PutTextDown(std::string_view text, int row, int column, std::uint8_t attr);
void FillCells(int count, std::uint8_t ch, int row, int column, std::uint8_t attr);
void FillBox(int row, int column, int rows, int columns, std::uint8_t attr, std::uint8_t ch);
void DrawBox(int row, int column, int rows, int columns, std::uint8_t fill_attr,
             std::uint8_t frame_attr, int style);
void DrawFrame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
               std::uint8_t title_attr, std::string_view title);
void DrawFrame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
               std::uint8_t title_attr, std::string_view title, const FrameSet& frame);
void ClearBox(int left, int top, int right, int bottom);
void ClearScreen();
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
std::uint16_t CursorShape();
void SetCursorShape(std::uint16_t shape);
std::uint16_t StartCursorShape();  // the shape when the console started
void UnderlineCursor();
void HalfBlockCursor();
void FullBlockCursor();
std::uint8_t TextAttr();  // the current text attribute, used for clearing
void SetTextAttr(std::uint8_t attr);
const FrameSet& CurrentFrameSet();
void SetFrameSet(const FrameSet& frame);
void UpdateScreen();

// ---- Display mode and colours ----
int VideoMode();  // 3: colour text display; any other value: monochrome
// The colour-to-monochrome mapping (off at start): while it is on and the display
// is monochrome, MapColour turns a colour attribute into 0x07, 0x0F, 0x70
// (grey background) or 0x00 (black on black), blink kept; otherwise it returns the attribute unchanged.
bool ColourMapping();
void SetColourMapping(bool on);
std::uint8_t MapColour(std::uint8_t attr);

// ---- Keyboard ----
bool KeyWaiting();
KeyWord ReadKeyCode();       // waits for a key; clicks that came before it are passed over
std::uint8_t ReadChar();     // a character; an extended key gives 0, then its scan code
bool InsertState();          // keyboard status: insert (toggled by Ins), NumLock
void SetInsertState(bool on);
bool NumLockState();
void SetNumLockState(bool on);
bool CtrlBreakCheck();       // on at start: Ctrl-Break is swallowed; off: key word 0
void SetCtrlBreakCheck(bool on);

// ---- Mouse (use only when MousePresent) ----
bool MousePresent();
bool MouseEvents();          // mouse reporting, off at start
void SetMouseEvents(bool on);
void ShowPointer();
void HidePointer();
bool PointerShown();
// Clicks outside the limits are ignored while they are set.
void ConfinePointer(int left, int top, int right, int bottom);
PointerLimits CurrentPointerLimits();
int PointerColumn();         // the cell where the pointer was last seen
int PointerRow();
void SetPointerPosition(int column, int row);
void SetTextPointer(std::uint16_t screen_mask, std::uint16_t cursor_mask);
bool ButtonDown();           // a button is held, or a click is waiting to be read
// Waits for a button: kMouseLeft ... kMouseAll. Without the wait-for-release
// option it answers when a button goes down, with the buttons then held; with
// it, when all are released, with the most buttons seen held together. Keys
// typed meanwhile stay queued. Returns 0 at once while mouse events are off.
KeyWord ReadClick();
int ClickColumn();           // the cell of the last click ReadClick returned
int ClickRow();
bool WaitForRelease();
void SetWaitForRelease(bool on);
// The first of a key and a click, in the order they arrived; while the wheel option is
// on (off at start), a notch of the wheel too, as kMouseWheelUp or kMouseWheelDown with
// its cell in ClickColumn and ClickRow. Without it the wheel is passed over.
KeyWord ReadKeyOrClick();
bool WheelEvents();
void SetWheelEvents(bool on);
// While a click is read with the wait-for-release option on, each move of the pointer
// to another cell before the buttons come up fires proc (column, row), where the
// terminal reports such moves, and so does the cell where they come up when the last
// move reported was not there; ClickColumn and ClickRow are the press's cell then.
// proc may draw and use the record store but must not read input. An empty proc: none
// (at start).
void SetDragProc(std::function<void(int column, int row)> proc);

// ---- Sound and time ----
void Tone(int hertz);        // the terminal bell
void ToneOff();
void Pause(int milliseconds);
// A pause that a key ends early: true when a key is waiting at its end (the key stays
// to be read). Like Pause it is no wait for input: it only lets time pass.
bool PauseUntilKey(int milliseconds);
std::uint32_t ClockTicks();  // 18.2 ticks a second, counted from the console's start
void GiveTimeSlice();        // idles briefly (up to 10 ms, less when input arrives)
void WaitForInput(int timeout_ms);  // idles up to timeout_ms, less when input arrives

}  // namespace console
