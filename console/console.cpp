/*
 * Keeps a screen model, an input queue and mouse and keyboard state over one device, and offers
 * them as free functions that look up the current console on each call. Input arrives through
 * Pump, where Takes filters it into queue_; Read then takes keys, clicks or wheel notches from the
 * queue in arrival order and passes TakeClick the clicks. Drawing calls change just the model, so
 * the waiting paths call UpdateScreen before they let the device wait. Button state changes when a
 * mouse event leaves the queue, not when it arrives.
 */
#include "console/console.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace console {
namespace {

// The console used while none is installed: screen writes land in its model,
// a read can never be answered and ends the program with a message.
class NoInputDevice : public ConsoleDevice {
 public:
  void Show(const Screen&) override {}
  // A negative timeout means waiting until input arrives, which would hang here because this
  // device queues nothing, so the program aborts instead. Other timeouts simply sleep, so polls
  // and pauses still work without a console.
  void Pump(int timeout_ms, PumpFor, std::deque<InputEvent>&) override {
    if (timeout_ms < 0) {
      std::fputs("console: input was read but no console is installed\n", stderr);
      std::abort();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  }
  // A steady clock keeps pauses and tick counts unaffected by changes to the system time.
  std::int64_t NowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void Tone(int) override {}
  void ToneOff() override {}
  bool MousePresent() const override { return false; }
  void SetMouseEvents(bool) override {}
  int VideoMode() const override { return 3; }
};

Console* current_console = nullptr;

// kClick counts as a press because it stands for a press and its release in one event.
bool IsPress(const InputEvent& e) {
  return e.kind == InputEvent::Kind::kMouse &&
         (e.mouse.type == MouseEvent::Type::kPress || e.mouse.type == MouseEvent::Type::kClick);
}

bool IsWheel(const InputEvent& e) {
  return e.kind == InputEvent::Kind::kMouse &&
         (e.mouse.type == MouseEvent::Type::kWheelUp || e.mouse.type == MouseEvent::Type::kWheelDown);
}

}  // namespace

// The device must not be null, as its clock is read at once. That reading is the zero point of
// ClockTicks.
Console::Console(std::unique_ptr<ConsoleDevice> device) : device_(std::move(device)) {
  start_ms_ = device_->NowMs();
  start_cursor_shape_ = screen_.CursorShape();
}

Console::~Console() = default;

void Console::UpdateScreen() { device_->Show(screen_); }

// Runs once per event, on arrival, so the insert flag and pointer position can run ahead of what
// the program has read. An Ins typed ahead flips the flag before its key is returned.
bool Console::Takes(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::kKey) {
    if (e.key == kKeyCtrlBreak && ctrl_break_check_) return false;
    if (e.key == kKeyIns) insert_state_ = !insert_state_;  // as the keyboard keeps its flag
    return true;
  }
  // The position is recorded before the tests below, so it also follows events that are then
  // dropped, such as a press outside the limits.
  pointer_column_ = e.mouse.column;
  pointer_row_ = e.mouse.row;
  if (!mouse_events_) return false;
  const PointerLimits& l = pointer_limits_;
  // The limits are inclusive: with left 10 and right 20, columns 10 and 20 are inside.
  const bool outside = e.mouse.column < l.left || e.mouse.column > l.right ||
                       e.mouse.row < l.top || e.mouse.row > l.bottom;
  // A release is kept even outside the limits. Without it, a button pressed inside and let go
  // outside would stay in held_buttons_, and TakeClick would go on waiting.
  return !outside || e.mouse.type == MouseEvent::Type::kRelease;
}

// The device adds new events at the back of the queue, so those before the old size have been
// through Takes already. Filtering them again would toggle the insert flag twice.
void Console::Pump(int timeout_ms, ConsoleDevice::PumpFor why) {
  const std::size_t before = queue_.size();
  device_->Pump(timeout_ms, why, queue_);
  std::size_t i = before;
  while (i < queue_.size()) {
    if (Takes(queue_[i])) {
      ++i;
    } else {
      // The index stays put after an erase because the next event has moved into this place.
      queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// Shows the model first, so a program that loops on KeyWaiting or ButtonDown without ever blocking
// still gets its output on the screen.
void Console::Poll() {
  UpdateScreen();
  Pump(0);
}

bool Console::KeyInQueue() const {
  return std::any_of(queue_.begin(), queue_.end(),
                     [](const InputEvent& e) { return e.kind == InputEvent::Kind::kKey; });
}

bool Console::PressInQueue() const { return std::any_of(queue_.begin(), queue_.end(), IsPress); }

// Moves held_buttons_ past one event that has left the queue. A release clears all the buttons,
// whichever one it names: left and right held, then a release, gives 0.
void Console::ApplyMouse(const MouseEvent& event) {
  switch (event.type) {
    case MouseEvent::Type::kPress: held_buttons_ |= event.buttons; break;
    case MouseEvent::Type::kRelease:
    case MouseEvent::Type::kClick: held_buttons_ = 0; break;
    case MouseEvent::Type::kWheelUp:
    case MouseEvent::Type::kWheelDown:
    case MouseEvent::Type::kMotion: break;  // no button goes up or down
  }
}

// Works out the button state as it will be once the queue is used up, following the rules of
// ApplyMouse on a copy, so held_buttons_ and the queue stay as they are.
std::uint8_t Console::ButtonsAfterQueue() const {
  std::uint8_t held = held_buttons_;
  for (const InputEvent& e : queue_) {
    if (e.kind != InputEvent::Kind::kMouse) continue;
    if (e.mouse.type == MouseEvent::Type::kPress) held |= e.mouse.buttons;
    if (e.mouse.type == MouseEvent::Type::kRelease || e.mouse.type == MouseEvent::Type::kClick) held = 0;
  }
  return held;
}

// The scan code left over from a half-read extended key counts as a waiting key, because the next
// read returns it without touching the queue.
bool Console::KeyWaiting() {
  if (pending_scan_ >= 0) return true;
  Poll();
  return KeyInQueue();
}

// If ReadChar has already returned the 0 of an extended key, the rest comes back as a key word
// with that scan code and character 0, so the key isn't lost when a caller changes from one
// function to the other.
KeyWord Console::ReadKeyCode() {
  if (pending_scan_ >= 0) {
    const KeyWord key = MakeKeyWord(static_cast<std::uint8_t>(pending_scan_), 0);
    pending_scan_ = -1;
    return key;
  }
  return Read(Want::kKey);
}

std::uint8_t Console::ReadChar() {
  if (pending_scan_ >= 0) {
    const auto scan = static_cast<std::uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return scan;
  }
  const KeyWord key = Read(Want::kKey);
  // For F1, scan code 0x3B, this call returns 0 and the next one 0x3B. The empty state is -1
  // rather than 0 because a key word of 0, such as Ctrl-Break with its check off, leaves a scan
  // code of 0 to deliver.
  if (KeyChar(key) == 0) pending_scan_ = KeyScan(key);
  return KeyChar(key);
}

// A request to turn events on is ignored when there is no mouse, and a call that changes nothing
// doesn't reach the device.
void Console::SetMouseEvents(bool on) {
  on = on && MousePresent();
  if (on == mouse_events_) return;
  device_->SetMouseEvents(on);
  mouse_events_ = on;
  if (!on) {
    // Clicks still queued are dropped and the buttons cleared, so a later switch to on starts
    // without old clicks or a button that seems held. Keys stay queued.
    std::erase_if(queue_, [](const InputEvent& e) { return e.kind == InputEvent::Kind::kMouse; });
    held_buttons_ = 0;
  }
}

bool Console::ButtonDown() {
  if (!mouse_events_) return false;
  Poll();
  // Both tests are needed: a press and its release may both be queued, which leaves no button held
  // though a click is still there to be read.
  return PressInQueue() || ButtonsAfterQueue() != 0;
}

KeyWord Console::ReadClick() {
  // Takes drops mouse events while they are off, so waiting here would never end.
  if (!mouse_events_) return 0;
  return Read(Want::kClick);
}

KeyWord Console::ReadKeyOrClick() {
  // A half-read extended key is finished before a click is considered, even if the click is
  // already queued.
  if (pending_scan_ >= 0 || !mouse_events_) return ReadKeyCode();
  return Read(Want::kKeyOrClick);
}

// Scans the queue from the front, and when nothing there fits, shows the screen, blocks for input
// and scans again from the start.
KeyWord Console::Read(Want want) {
  for (;;) {
    // Mouse events ahead of what is wanted only move the button state; keys stay
    // queued for a later key read while a click is wanted.
    std::size_t i = 0;
    while (i < queue_.size()) {
      const InputEvent& e = queue_[i];
      if (e.kind == InputEvent::Kind::kKey) {
        if (want == Want::kClick) {
          ++i;
          continue;
        }
        const KeyWord key = e.key;
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
        return key;
      }
      // Keys skipped during a click read are still in front of this press, so its index can be
      // above 0.
      if (want != Want::kKey && IsPress(e)) return TakeClick(i);
      if (want == Want::kKeyOrClick && wheel_events_ && IsWheel(e)) {
        click_column_ = e.mouse.column;
        click_row_ = e.mouse.row;
        const bool up = e.mouse.type == MouseEvent::Type::kWheelUp;
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
        return up ? kMouseWheelUp : kMouseWheelDown;
      }
      // Passed-over events are used up for good. A key read with a press queued ahead of the key
      // records the button as held, but that press can't be returned as a click later.
      ApplyMouse(e.mouse);
      queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    UpdateScreen();
    Pump(-1);
  }
}

// Copies the press before erasing it, since the erase ends the life of the queued event.
KeyWord Console::TakeClick(std::size_t index) {
  const MouseEvent press = queue_[index].mouse;
  queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(index));
  click_column_ = press.column;
  click_row_ = press.row;
  // Buttons already held join the new one: with the right button down, a left press reports both.
  std::uint8_t seen = held_buttons_ | press.buttons;
  ApplyMouse(press);
  if (!wait_for_release_ || press.type == MouseEvent::Type::kClick) return MouseKeyWord(seen);
  // Wait for every button to come up, gathering the buttons pressed meanwhile; a move
  // of the pointer to another cell goes to the drag procedure.
  int drag_column = press.column;
  int drag_row = press.row;
  while (held_buttons_ != 0) {
    // What lies before index is keys that Read has already stepped over, so the search starts
    // where the press was.
    std::size_t i = index;
    // Stops as soon as the buttons are up, leaving later events, such as a second click, queued
    // for the next read.
    while (i < queue_.size() && held_buttons_ != 0) {
      if (queue_[i].kind == InputEvent::Kind::kKey) {
        ++i;
        continue;
      }
      const MouseEvent event = queue_[i].mouse;
      // The event leaves the queue before drag_proc_ runs, so the procedure never sees it as still
      // waiting.
      queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
      if (event.type == MouseEvent::Type::kMotion) {
        if (drag_proc_ && (event.column != drag_column || event.row != drag_row)) {
          drag_column = event.column;
          drag_row = event.row;
          drag_proc_(event.column, event.row);
        }
        continue;
      }
      if (event.type == MouseEvent::Type::kPress || event.type == MouseEvent::Type::kClick) seen |= event.buttons;
      ApplyMouse(event);
      // Where the buttons came up is the drag's last cell: moves the terminal does not
      // report, or reports out of order, still end where the pointer was let go.
      if (held_buttons_ == 0 && drag_proc_ && (event.column != drag_column || event.row != drag_row)) {
        drag_proc_(event.column, event.row);
      }
    }
    if (held_buttons_ != 0) {
      UpdateScreen();
      Pump(-1);
    }
  }
  return MouseKeyWord(seen);
}

// Clamps to the screen, so column 0 becomes 1. Just the recorded position changes: the device
// isn't told, and the next mouse event to arrive overwrites it.
void Console::SetPointerPosition(int column, int row) {
  pointer_column_ = std::clamp(column, 1, kScreenColumns);
  pointer_row_ = std::clamp(row, 1, kScreenRows);
}

void Console::SetTextPointer(std::uint16_t screen_mask, std::uint16_t cursor_mask) {
  pointer_screen_mask_ = screen_mask;
  pointer_cursor_mask_ = cursor_mask;
}

void Console::Tone(int hertz) {
  UpdateScreen();
  device_->Tone(hertz);
}

void Console::ToneOff() { device_->ToneOff(); }

// A negative length counts as 0. The loop works out the time left after each Pump because input
// can end one early; what arrives is queued for later reads.
void Console::Pause(int milliseconds) {
  UpdateScreen();
  const std::int64_t deadline = device_->NowMs() + std::max(milliseconds, 0);
  for (std::int64_t left = deadline - device_->NowMs(); left > 0; left = deadline - device_->NowMs()) {
    Pump(static_cast<int>(left), ConsoleDevice::PumpFor::kTime);
  }
}

bool Console::PauseUntilKey(int milliseconds) {
  UpdateScreen();
  const std::int64_t deadline = device_->NowMs() + std::max(milliseconds, 0);
  // The queue is checked before each wait, so a key already queued ends the pause at once, while
  // mouse events don't shorten it.
  for (std::int64_t left = deadline - device_->NowMs(); left > 0 && !KeyInQueue();
       left = deadline - device_->NowMs()) {
    Pump(static_cast<int>(left), ConsoleDevice::PumpFor::kTime);
  }
  return pending_scan_ >= 0 || KeyInQueue();
}

std::uint32_t Console::ClockTicks() {
  // Multiplying first keeps the fraction of 18.2: 1000 ms gives 182000 / 10000 = 18 ticks, and
  // 10000 ms gives exactly 182. The product is 64 bits wide, and the result wraps at 32 bits.
  return static_cast<std::uint32_t>((device_->NowMs() - start_ms_) * 182 / 10000);
}

void Console::GiveTimeSlice() { WaitForInput(10); }

void Console::WaitForInput(int timeout_ms) {
  UpdateScreen();
  Pump(timeout_ms);
}

std::uint8_t Console::MapColour(std::uint8_t attr) const {
  if (!colour_mapping_ || VideoMode() == 3) return attr;
  // A monochrome display has normal, bright, reverse and invisible.
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  const std::uint8_t blink = attr & 0x80;
  // Tested first, so a grey background gives reverse whatever the foreground: 0x7F becomes 0x70
  // and loses its brightness.
  if (bg == 7) return 0x70 | blink;
  // Black on black stays invisible, but 0x08, with its bright bit set, falls through and becomes
  // 0x0F.
  if (fg == 0 && bg == 0 && (attr & 0x08) == 0) return blink;
  // Other colours keep just brightness and blink: 0x17 becomes 0x07, 0x1E becomes 0x0F and 0x9E
  // becomes 0x8F.
  return ((attr & 0x08) ? 0x0F : 0x07) | blink;
}

Console& CurrentConsole() {
  if (current_console != nullptr) return *current_console;
  // Built on first use and then kept, so text written while no console is installed stays in one
  // model between calls.
  static Console no_input(std::make_unique<NoInputDevice>());
  return no_input;
}

// Ownership stays with the caller, who must make another console current before destroying this
// one. Passing the returned pointer back restores the earlier console, so installs can be nested.
Console* InstallConsole(Console* console) {
  Console* previous = current_console;
  current_console = console;
  return previous;
}

// ---- Free functions over the current console ----

namespace {
// Looked up afresh for each call, so a newly installed console takes effect with the next drawing
// call.
Screen& S() { return CurrentConsole().screen(); }
}  // namespace

void PutText(std::string_view text, int row, int column, std::uint8_t attr) {
  S().PutText(text, row, column, attr);
}
void PutTextDown(std::string_view text, int row, int column, std::uint8_t attr) {
  S().PutTextDown(text, row, column, attr);
}
void FillCells(int count, std::uint8_t ch, int row, int column, std::uint8_t attr) {
  S().FillCells(count, ch, row, column, attr);
}
void FillBox(int row, int column, int rows, int columns, std::uint8_t attr, std::uint8_t ch) {
  S().FillBox(row, column, rows, columns, attr, ch);
}
void DrawBox(int row, int column, int rows, int columns, std::uint8_t fill_attr,
             std::uint8_t frame_attr, int style) {
  S().DrawBox(row, column, rows, columns, fill_attr, frame_attr, style);
}
void DrawFrame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
               std::uint8_t title_attr, std::string_view title) {
  S().DrawFrame(left, top, right, bottom, frame_attr, title_attr, title);
}
void DrawFrame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
               std::uint8_t title_attr, std::string_view title, const FrameSet& frame) {
  S().DrawFrame(left, top, right, bottom, frame_attr, title_attr, title, frame);
}
void ClearBox(int left, int top, int right, int bottom) { S().ClearBox(left, top, right, bottom); }
void ClearScreen() { S().ClearScreen(); }
void MoveCursor(int column, int row) { S().MoveCursor(column, row); }
int CursorColumn() { return S().CursorColumn(); }
int CursorRow() { return S().CursorRow(); }
std::uint16_t CursorShape() { return S().CursorShape(); }
void SetCursorShape(std::uint16_t shape) { S().SetCursorShape(shape); }
std::uint16_t StartCursorShape() { return CurrentConsole().StartCursorShape(); }
void UnderlineCursor() { S().SetCursorShape(kUnderlineShape); }
void HalfBlockCursor() { S().SetCursorShape(kHalfBlockShape); }
void FullBlockCursor() { S().SetCursorShape(kFullBlockShape); }
std::uint8_t TextAttr() { return S().TextAttr(); }
void SetTextAttr(std::uint8_t attr) { S().SetTextAttr(attr); }
const FrameSet& CurrentFrameSet() { return S().CurrentFrameSet(); }
void SetFrameSet(const FrameSet& frame) { S().SetFrameSet(frame); }
void UpdateScreen() { CurrentConsole().UpdateScreen(); }

int VideoMode() { return CurrentConsole().VideoMode(); }
bool ColourMapping() { return CurrentConsole().ColourMapping(); }
void SetColourMapping(bool on) { CurrentConsole().SetColourMapping(on); }
std::uint8_t MapColour(std::uint8_t attr) { return CurrentConsole().MapColour(attr); }

bool KeyWaiting() { return CurrentConsole().KeyWaiting(); }
KeyWord ReadKeyCode() { return CurrentConsole().ReadKeyCode(); }
std::uint8_t ReadChar() { return CurrentConsole().ReadChar(); }
bool InsertState() { return CurrentConsole().InsertState(); }
void SetInsertState(bool on) { CurrentConsole().SetInsertState(on); }
bool NumLockState() { return CurrentConsole().NumLockState(); }
void SetNumLockState(bool on) { CurrentConsole().SetNumLockState(on); }
bool CtrlBreakCheck() { return CurrentConsole().CtrlBreakCheck(); }
void SetCtrlBreakCheck(bool on) { CurrentConsole().SetCtrlBreakCheck(on); }

bool MousePresent() { return CurrentConsole().MousePresent(); }
bool MouseEvents() { return CurrentConsole().MouseEvents(); }
void SetMouseEvents(bool on) { CurrentConsole().SetMouseEvents(on); }
// Sets a flag in the console and doesn't call the device.
void ShowPointer() { CurrentConsole().SetPointerShown(true); }
void HidePointer() { CurrentConsole().SetPointerShown(false); }
bool PointerShown() { return CurrentConsole().PointerShown(); }
// The corners are stored unchecked. With left greater than right, every column counts as outside
// and only releases get through.
void ConfinePointer(int left, int top, int right, int bottom) {
  CurrentConsole().ConfinePointer(PointerLimits{left, top, right, bottom});
}
PointerLimits CurrentPointerLimits() { return CurrentConsole().CurrentPointerLimits(); }
int PointerColumn() { return CurrentConsole().PointerColumn(); }
int PointerRow() { return CurrentConsole().PointerRow(); }
void SetPointerPosition(int column, int row) { CurrentConsole().SetPointerPosition(column, row); }
void SetTextPointer(std::uint16_t screen_mask, std::uint16_t cursor_mask) {
  CurrentConsole().SetTextPointer(screen_mask, cursor_mask);
}
bool ButtonDown() { return CurrentConsole().ButtonDown(); }
KeyWord ReadClick() { return CurrentConsole().ReadClick(); }
int ClickColumn() { return CurrentConsole().ClickColumn(); }
int ClickRow() { return CurrentConsole().ClickRow(); }
bool WaitForRelease() { return CurrentConsole().WaitForRelease(); }
void SetWaitForRelease(bool on) { CurrentConsole().SetWaitForRelease(on); }
bool WheelEvents() { return CurrentConsole().WheelEvents(); }
void SetWheelEvents(bool on) { CurrentConsole().SetWheelEvents(on); }
void SetDragProc(std::function<void(int column, int row)> proc) { CurrentConsole().SetDragProc(std::move(proc)); }
KeyWord ReadKeyOrClick() { return CurrentConsole().ReadKeyOrClick(); }

void Tone(int hertz) { CurrentConsole().Tone(hertz); }
void ToneOff() { CurrentConsole().ToneOff(); }
void Pause(int milliseconds) { CurrentConsole().Pause(milliseconds); }
bool PauseUntilKey(int milliseconds) { return CurrentConsole().PauseUntilKey(milliseconds); }
std::uint32_t ClockTicks() { return CurrentConsole().ClockTicks(); }
void GiveTimeSlice() { CurrentConsole().GiveTimeSlice(); }
void WaitForInput(int timeout_ms) { CurrentConsole().WaitForInput(timeout_ms); }

}  // namespace console
