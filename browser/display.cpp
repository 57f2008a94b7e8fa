/*
 * Paints the window's rows through s.paint and completes page changes. A fill puts entries in the
 * rows, BuildRows makes their text, and painting comes last. When the fill or the build fails,
 * nothing is painted and the result goes back to the caller.
 */
#include "browser/display.h"

#include "browser/page_fill.h"
#include "console/console.h"

namespace browser {
namespace {

bool ManagesPointer(const BrowseSession& s) { return Settings().browser_mouse && s.pointer_ready; }

// Leaves the pointer alone, since PaintRows hides it once around the whole loop.
void Paint(BrowseSession& s, int i) {
  if (s.paint) s.paint(s.Row(i), s.key_number, i, s.first_row, i == s.cursor_row, s.offset);
}

}  // namespace

void PaintRow(BrowseSession& s, int row_number, bool highlighted) {
  if (row_number < 1 || row_number > s.rows) return;
  const bool pointer = ManagesPointer(s);
  if (pointer) console::HidePointer();
  if (s.paint)
    s.paint(s.Row(row_number), s.key_number, row_number, s.first_row, highlighted, s.offset);
  if (pointer) console::ShowPointer();
}

void PaintRows(BrowseSession& s) {
  const bool pointer = ManagesPointer(s);
  if (pointer) console::HidePointer();
  for (int i = 1; i <= s.rows; ++i) Paint(s, i);
  if (pointer) console::ShowPointer();
}

int ShowPage(BrowseSession& s, int fill_result) {
  if (fill_result != 0) return fill_result;
  const int count = s.Count();
  // With the cursor on row 15 and 8 rows filled, it moves to row 8.
  if (count > 0 && s.cursor_row > count) s.cursor_row = count;
  if (s.cursor_row < 1) s.cursor_row = 1;
  if (!BuildRows(s)) return 2;
  PaintRows(s);
  return 0;
}

int FillFromKeyAndShow(BrowseSession& s, bool keep_row) {
  const int old = s.cursor_row;
  s.EmptyRows();
  if (const int r = FillFromKey(s); r != 0) return r;
  // The fill may have put the entry higher than before. From row 1 with the cursor formerly on 5,
  // four entries are asked for; if two exist, the entry ends on row 3.
  if (keep_row && s.cursor_row < old) {
    if (const int r = ScrollUp(s, old - s.cursor_row); r != 0) return r;
    s.cursor_row += s.scrolled;
  }
  return ShowPage(s, 0);
}

int RefillAtAndShow(BrowseSession& s, int a) { return ShowPage(s, RefillAt(s, a)); }

}  // namespace browser
