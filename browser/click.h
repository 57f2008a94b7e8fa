// Turning a left click (command 15) into the command it stands for.
//
// On the scroll bar's column: the up and down arrows move a line (or a page with
// arrows_page; they answer even while the bar is off), the track's first and last cells
// go to the first and last entries, any other track cell jumps to the entry
// KeyAtPosition gives for its place (command 14 with s.jump set; the caller's entry
// becomes that entry, moved into the key range when the estimate fell outside it). In
// the window's rows between list_first_column and list_last_column: the cursor row
// selects (2), another filled row gets the cursor and re-reads the page around it (12).
// Anything else goes to the ClickProc, which may set the command. The click's cell is
// the console's ClickColumn and ClickRow.
//
// Where the terminal reports the pointer's moves while a button is held, the thumb can
// be dragged (DragThumb).
#pragma once

#include <cstdint>

#include "browser/browse_session.h"

namespace browser {

// The command for the last click; 0 when the click means nothing (and after a drag of
// the thumb, which has done its work). When the click moves the cursor, the old cursor
// row is painted plain first.
std::uint8_t TranslateClick(BrowseSession& s);

// A move of the pointer, the button still held, to the cell (column, row): the console's
// drag procedure while Browse reads a command. When the button went down on the thumb
// (ClickColumn, ClickRow), the thumb follows the pointer's row along the track, and the
// window goes where a click on that track cell would take it. A page change that fails
// leaves its result in s.drag_end, and nothing more is done until the click is read.
void DragThumb(BrowseSession& s, int column, int row);

}  // namespace browser
