/*
 * Maps the cell of the last click to a command number, trying the scroll bar's column first, then
 * the window's rows, then the ClickProc. The session carries the side results: the cursor row, and
 * for a track jump the new entry and the jump flag. Command 15 marks a click nobody has answered
 * and leaves as 0.
 */
#include "browser/click.h"

#include "browser/display.h"
#include "browser/scroll_bar.h"
#include "console/console.h"

namespace browser {
namespace {

constexpr std::uint8_t kClick = 15;

std::uint8_t ScrollBarClick(BrowseSession& s, int column, int row) {
  const BrowserSettings& st = Settings();
  std::uint8_t command = kClick;
  if (row == st.scroll_bar_top) {
    command = st.arrows_page ? 10 : 8;
  } else if (row == st.down_arrow_row) {
    command = st.arrows_page ? 11 : 9;
  } else if (st.scroll_bar_on && row >= st.first_thumb_row && row <= st.last_thumb_row) {
    s.thumb_row = row;
    if (row == st.first_thumb_row) {
      command = 4;
    } else if (row == st.last_thumb_row) {
      command = 5;
    } else {
      // With the track on rows 3 to 22, a click on row 12 asks for cell 9, counted from 0.
      const std::uint16_t place = TrackCellPosition(s, row - st.first_thumb_row);
      std::string key = s.key;
      RecordRef ref = s.ref;
      KeyAtPosition(s.fileblock, s.key_number, place, st.position_scale, key, ref);
      // A failed lookup leaves the session's entry alone and the click unanswered.
      if (IsamSuccess) {
        s.key = key;
        s.ref = ref;
        s.ClampCallerEntry();
        s.jump = true;
        command = 14;
      }
    }
  } else if (st.click_proc) {
    st.click_proc(column, row, command);
  }
  return command;
}

}  // namespace

std::uint8_t TranslateClick(BrowseSession& s) {
  const BrowserSettings& st = Settings();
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
    // Must come before cursor_row changes, because the old row is the one to paint plain.
    PaintPlain(s);
    s.cursor_row = new_row;
  }
  return command;
}

}  // namespace browser
