#include "browser/browse.h"

#include <algorithm>
#include <optional>

#include "browser/browse_session.h"
#include "browser/browser_commands.h"
#include "browser/click.h"
#include "browser/display.h"
#include "browser/key_range.h"
#include "browser/page_fill.h"
#include "browser/scroll_bar.h"
#include "console/commands.h"
#include "console/console.h"

namespace browser {
namespace {

constexpr std::uint8_t kReReadPage = 14;
constexpr std::uint8_t kClickCommand = 15;
constexpr std::uint8_t kReReadHere = 12;
// Ticks between two looks at the other stations' changes while waiting for a key: about
// one second (a look is one small read of the station file), so that a participant added
// at another station shows here within it.
constexpr std::uint32_t kIdleTicks = 18;

bool UserCommandNumber(std::uint8_t command) { return command >= 18 && command <= 27; }

std::uint8_t NextCommand(BrowseSession& s) {
  const BrowserSettings& st = Settings();
  if (FileblockShared(s.fileblock) && st.idle_proc && st.idle_proc(s.fileblock, s.key_number)) {
    return kReReadHere;
  }
  console::KeyWord last = 0;
  // The wheel and a drag of the thumb are the Browser's only while it reads its own
  // command: not in a form or a question some procedure shows meanwhile.
  const bool wheel = console::WheelEvents();
  if (st.browser_mouse) {
    console::SetWheelEvents(true);
    console::SetDragProc([&s](int column, int row) { DragThumb(s, column, row); });
  }
  const std::uint8_t command =
      st.key_reader ? console::ReadCommand(console::BrowserCommands(), st.key_reader, last)
                    : console::ReadCommand(console::BrowserCommands(), console::ReadKeyCode, last);
  if (st.browser_mouse) {
    console::SetDragProc(nullptr);
    console::SetWheelEvents(wheel);
  }
  // The wheel is no key of the table: a notch the table leaves unbound is the wheel's
  // own command.
  if (command == 0 && last == console::kMouseWheelUp) return kWheelUpCommand;
  if (command == 0 && last == console::kMouseWheelDown) return kWheelDownCommand;
  return command;
}

// The first page, then the command loop.
std::int16_t Run(BrowseSession& s, std::int16_t& current_row) {
  const BrowserSettings& st = Settings();
  const bool bar = st.browser_mouse && st.scroll_bar_on;
  if (current_row < 0 || current_row > s.rows) current_row = 0;
  if (s.ClampCallerEntry()) current_row = 0;
  s.step = st.scroll_step != 0 && st.scroll_step <= s.rows ? st.scroll_step : s.rows / 2;
  if (st.keep_range_ends) {
    std::string low = s.low_key;
    std::string high = s.high_key;
    if (const int r = FindRangeEnds(s.fileblock, s.key_number, low, high, s.first_ref, s.last_ref);
        r != 0) {
      return static_cast<std::int16_t>(r);
    }
    if (bar) FindRangePositions(s);
  }
  int first;
  if (current_row == 0) {
    s.cursor_row = 1;
    first = FillFromKeyAndShow(s, false);
  } else {
    s.cursor_row = current_row;
    first = RefillAtAndShow(s, current_row);
  }
  if (first != 0) return static_cast<std::int16_t>(first);
  if (st.browser_mouse) {
    if (bar) UpdateThumb(s);
    console::ShowPointer();
    s.pointer_ready = true;
  }
  PaintPlain(s);

  std::uint8_t command = s.command;
  for (;;) {
    current_row = static_cast<std::int16_t>(s.cursor_row);
    if (command == kClickCommand) command = TranslateClick(s);
    if (s.drag_end != 0) return s.drag_end;
    if (const std::optional<std::int16_t> end = CarryOut(s, command)) return *end;
    if (command != kReReadPage) PaintRow(s, s.cursor_row, true);
    if (command == kReReadPage) {
      if (const std::optional<std::int16_t> end = ReReadPage(s)) return *end;
      command = 0;
      continue;
    }
    if (UserCommandNumber(command) && s.user_command) {
      if (const std::optional<std::int16_t> end = UserCommand(s, command)) return *end;
      continue;
    }
    if (bar) UpdateThumb(s);
    command = NextCommand(s);
  }
}

}  // namespace

std::int16_t Browse(Fileblock* fileblock, bool sectioned, int key_number, std::string_view low_key,
                    std::string_view high_key, int first_row, int rows, std::int16_t& current_row,
                    std::uint16_t& offset, std::span<std::uint8_t> record,
                    std::uint16_t& record_length, RecordRef& ref, std::string& key,
                    std::uint8_t& command, const UserCommandProc& user_command,
                    const RowBuildProc& build, const RowPaintProc& paint) {
  BrowseSession s(offset, record, record_length, ref, key, command, user_command, build, paint);
  s.fileblock = fileblock;
  s.sectioned = sectioned;
  s.key_number = key_number;
  s.low_key = std::string(low_key.substr(0, kMaxKeyLength));
  s.high_key = std::string(high_key.substr(0, kMaxKeyLength));
  s.first_row = first_row;
  s.rows = std::clamp(rows, kMinRows, kMaxRows);
  s.high_position = Settings().position_scale;

  const BrowserSettings& st = Settings();
  const std::uint8_t attr = console::TextAttr();
  const std::uint16_t shape = console::CursorShape();
  bool pointer_was_shown = false;
  bool wait_for_release = false;
  if (st.browser_mouse) {
    if (st.scroll_bar_on) PlaceScrollBar(s);
    pointer_was_shown = console::PointerShown();
    console::HidePointer();
    wait_for_release = console::WaitForRelease();
    console::SetWaitForRelease(true);
  }
  console::SetCursorShape(console::kCursorHidden);

  std::int16_t result = kBrowseFailed;
  bool auto_reposition = true;
  GetAutoReposition(fileblock, key_number, auto_reposition);
  if (IsamSuccess) {
    SetAutoReposition(fileblock, key_number, true);
    result = Run(s, current_row);
    const KeptIsamResult kept;  // IsamError keeps the number it had
    SetAutoReposition(fileblock, key_number, auto_reposition);
  }

  console::SetCursorShape(shape);
  console::SetTextAttr(attr);
  if (st.browser_mouse) {
    console::SetWaitForRelease(wait_for_release);
    if (pointer_was_shown) {
      console::ShowPointer();
    } else {
      console::HidePointer();
    }
  }
  return result;
}

bool WaitKeyOrChange(Fileblock* fileblock, int key_number) {
  const bool mouse = Settings().browser_mouse;
  std::uint32_t noted = console::ClockTicks();
  for (;;) {
    if (console::KeyWaiting() || (mouse && console::ButtonDown())) return false;
    const std::uint32_t waited = console::ClockTicks() - noted;
    if (waited >= kIdleTicks) {
      if (IndexChangedElsewhere(fileblock, key_number)) return true;
      noted = console::ClockTicks();
      continue;
    }
    // Asleep until input comes or the next look is due: the station wakes once a second.
    console::WaitForInput(static_cast<int>((kIdleTicks - waited) * 10000 / 182) + 1);
  }
}

}  // namespace browser
