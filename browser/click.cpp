#include "browser/click.h"

#include <algorithm>
#include <optional>

#include "browser/browser_commands.h"
#include "browser/display.h"
#include "browser/scroll_bar.h"
#include "console/console.h"

namespace browser {
namespace {

constexpr std::uint8_t kClick = 15;

// A track row's command: the first and last cells go to the range's ends, any other
// jumps to the entry at its place (14, s.jump set); kClick when the place has no entry.
std::uint8_t TrackCommand(BrowseSession& s, int row) {
  const BrowserSettings& st = Settings();
  s.thumb_row = row;
  if (row == st.first_thumb_row) return 4;
  if (row == st.last_thumb_row) return 5;
  const std::uint16_t place = TrackCellPosition(s, row - st.first_thumb_row);
  std::string key = s.key;
  RecordRef ref = s.ref;
  KeyAtPosition(s.fileblock, s.key_number, place, st.position_scale, key, ref);
  if (!IsamSuccess) return kClick;
  s.key = key;
  s.ref = ref;
  s.ClampCallerEntry();
  s.jump = true;
  return 14;
}

std::uint8_t ScrollBarClick(BrowseSession& s, int column, int row) {
  const BrowserSettings& st = Settings();
  std::uint8_t command = kClick;
  if (row == st.scroll_bar_top) {
    command = st.arrows_page ? 10 : 8;
  } else if (row == st.down_arrow_row) {
    command = st.arrows_page ? 11 : 9;
  } else if (st.scroll_bar_on && row >= st.first_thumb_row && row <= st.last_thumb_row) {
    command = TrackCommand(s, row);
  } else if (st.click_proc) {
    st.click_proc(column, row, command);
  }
  return command;
}

}  // namespace

std::uint8_t TranslateClick(BrowseSession& s) {
  const BrowserSettings& st = Settings();
  if (s.dragging) {
    s.dragging = false;  // the window is where the drag left it
    return 0;
  }
  s.jump = false;
  const int column = console::ClickColumn();
  const int row = console::ClickRow();
  int new_row = s.cursor_row;
  std::uint8_t command = kClick;
  if (column == st.scroll_bar_column) {
    command = ScrollBarClick(s, column, row);
  } else if (row >= s.first_row && row < s.first_row + s.rows && column >= st.list_first_column &&
             column <= st.list_last_column) {
    const int r = row - s.first_row + 1;
    if (r == s.cursor_row) {
      command = 2;
    } else if (!s.Row(r).empty()) {
      new_row = r;
      command = 12;
    }
  } else if (st.click_proc) {
    st.click_proc(column, row, command);
  }
  if (command == kClick) command = 0;
  if (new_row != s.cursor_row) {
    PaintPlain(s);
    s.cursor_row = new_row;
  }
  return command;
}

void DragThumb(BrowseSession& s, int /*column*/, int row) {
  const BrowserSettings& st = Settings();
  if (s.drag_end != 0 || !st.scroll_bar_on) return;
  if (!s.dragging) {
    // Only a press on the thumb drags it.
    if (s.shown_thumb_row == 0 || console::ClickColumn() != st.scroll_bar_column ||
        console::ClickRow() != s.shown_thumb_row) {
      return;
    }
    s.dragging = true;
  }
  // The thumb follows the row whatever the column: the pointer may drift off the bar.
  row = std::clamp(row, st.first_thumb_row, st.last_thumb_row);
  if (row == s.shown_thumb_row) return;
  s.jump = false;
  std::uint8_t command = TrackCommand(s, row);
  if (command == kClick) return;
  std::optional<std::int16_t> end = command == 14 ? ReReadPage(s) : CarryOut(s, command);
  if (end) {
    s.drag_end = *end;
    return;
  }
  PaintRow(s, s.cursor_row, true);
  ShowThumbAt(s, row);
}

}  // namespace browser
