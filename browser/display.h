// Showing the window: painting rows through the caller's RowPaintProc, and the page
// changes that fill, build and paint in one go.
//
// With the mouse in use and the first page up (s.pointer_ready) the pointer is hidden
// while rows are painted and shown afterwards. The page changes return the fill's
// result when it is not 0, 2 when building the rows failed, else 0; after a good fill
// the cursor row is kept within the filled rows.
#pragma once

#include "browser/browse_session.h"

namespace browser {

void PaintRow(BrowseSession& s, int row_number, bool highlighted);
// The cursor row not highlighted: what every command that moves the cursor does first.
inline void PaintPlain(BrowseSession& s) { PaintRow(s, s.cursor_row, false); }
// Every row, the cursor's highlighted.
void PaintRows(BrowseSession& s);

// Builds and paints the rows after a fill that gave fill_result.
int ShowPage(BrowseSession& s, int fill_result);
// The page from the caller's entry; with keep_row the entry stays on the screen row
// where the cursor was, as far as there are entries before it.
int FillFromKeyAndShow(BrowseSession& s, bool keep_row);
// The page with the caller's entry on row a.
int RefillAtAndShow(BrowseSession& s, int a);

}  // namespace browser
