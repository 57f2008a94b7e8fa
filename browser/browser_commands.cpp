/*
 * Turns one command number into a change of the session's window, cursor or horizontal offset, or
 * into the end of Browse. The loop calls CarryOut first for every command; 14 and, when a user
 * procedure is set, 18..27 then go on to ReReadPage and UserCommand. An empty result keeps the
 * loop running, while a value is what Browse returns. Index steps and drawing are left to the page
 * fills and the display helpers, which share the BrowseSession with the code here.
 */
#include "browser/browser_commands.h"

#include <algorithm>

#include "browser/display.h"
#include "browser/page_fill.h"

namespace browser {
namespace {

constexpr std::uint16_t kOffsetWrap = 32000;
constexpr std::uint16_t kFarRight = 32767;

using Outcome = std::optional<std::int16_t>;

// Zero from a page fill means success, so it becomes "no result" and the loop goes on; any other
// number ends Browse.
Outcome EndIf(int result) {
  if (result != 0) return static_cast<std::int16_t>(result);
  return std::nullopt;
}

// Without keep_range_ends this is false even at the range's start, so the callers then find the
// end by trying to scroll or refill.
bool AtFirst(const BrowseSession& s) {
  return Settings().keep_range_ends && s.Row(1).ref == s.first_ref;
}
// An empty window gives row 0, which must be refused before Row() turns it into an index below the
// array.
bool AtLast(const BrowseSession& s, int row) {
  return Settings().keep_range_ends && row >= 1 && s.Row(row).ref == s.last_ref;
}

// Exit commands: 2 and 28..37.
Outcome Exit(BrowseSession& s, std::uint8_t command) {
  s.command = command;
  s.TakeCursorEntry();
  if (s.ref == LockedRef || s.ref == 0) return std::nullopt;
  const store::ErrorKind kind = ReadCallerRecord(s, s.ref).kind();
  // The comparison relies on the order of ErrorKind: kinds after kTryAgain end Browse, while
  // kTryAgain itself only refreshes the page.
  if (kind > store::ErrorKind::kTryAgain) return kBrowseFailed;
  if (DeletedLinkOf(s) != 0 || kind == store::ErrorKind::kTryAgain) {
    // Deleted or locked since the page was read: show the page as it is now.
    s.TakeCursorEntry();
    return EndIf(FillFromKeyAndShow(s, true));
  }
  return kBrowseCommand;
}

Outcome First(BrowseSession& s) {
  if (AtFirst(s)) {
    // PaintPlain must come before the cursor moves, since it redraws the row that cursor_row still
    // names.
    PaintPlain(s);
    s.cursor_row = 1;
    return std::nullopt;
  }
  s.cursor_row = 1;
  s.EmptyRows();
  return EndIf(ShowPage(s, FillFromLow(s)));
}

Outcome Last(BrowseSession& s) {
  // Counted before EmptyRows, after which Count() would give 0.
  const int count = s.Count();
  if (AtLast(s, count)) {
    PaintPlain(s);
    s.cursor_row = count;
    return std::nullopt;
  }
  s.cursor_row = count;
  s.EmptyRows();
  return EndIf(ShowPage(s, FillFromHigh(s)));
}

Outcome PageUp(BrowseSession& s) {
  if (AtFirst(s)) {
    PaintPlain(s);
    s.cursor_row = 1;
    return std::nullopt;
  }
  return EndIf(ShowPage(s, ScrollUp(s, s.rows)));
}

Outcome PageDown(BrowseSession& s) {
  if (AtLast(s, s.Count())) {
    PaintPlain(s);
    s.cursor_row = s.Count();
    return std::nullopt;
  }
  const int r = ScrollDown(s, s.rows);
  // Nothing came in, so the window already ends the range and the cursor goes to its last entry.
  if (r == 0 && s.scrolled == 0) s.cursor_row = s.Count();
  return EndIf(ShowPage(s, r));
}

Outcome LineUp(BrowseSession& s) {
  if (s.cursor_row > 1) {
    PaintPlain(s);
    --s.cursor_row;
    return std::nullopt;
  }
  if (AtFirst(s)) return std::nullopt;
  const int r = ScrollUp(s, s.step);
  // With 9 rows scrolled in, the old row 1 now stands on row 10 and its predecessor on row 9,
  // which is the value of scrolled.
  if (r == 0 && s.scrolled != 0) s.cursor_row = s.scrolled;  // the entry above the old row 1
  return EndIf(ShowPage(s, r));
}

Outcome LineDown(BrowseSession& s) {
  if (s.cursor_row < s.Count()) {
    PaintPlain(s);
    ++s.cursor_row;
    return std::nullopt;
  }
  if (AtLast(s, s.cursor_row)) return std::nullopt;
  const int r = ScrollDown(s, s.step);
  // The entry below the old last row.
  if (r == 0 && s.scrolled != 0) s.cursor_row = s.Count() + 1 - s.scrolled;
  return EndIf(ShowPage(s, r));
}

// The wheel: the window scrolls kWheelRows entries, a line at a time, with the cursor
// on its screen row (so on the entry as many further on); at the range's end, where
// there is nothing more to scroll in, the cursor moves on instead, to the last entry.
Outcome Wheel(BrowseSession& s, bool up) {
  for (int i = 0; i < kWheelRows; ++i) {
    const int row = s.cursor_row;
    // Cleared on each pass because the scroll may be skipped at a known end, and an old count
    // would then hide that nothing moved.
    s.scrolled = 0;
    int r = 0;
    if (up ? !AtFirst(s) : !AtLast(s, s.Count())) r = up ? ScrollUp(s, 1) : ScrollDown(s, 1);
    if (r != 0) return EndIf(r);
    // At the end the scroll re-read the page and may have put the cursor anywhere.
    if (s.scrolled == 0) s.cursor_row = up ? std::max(row - 1, 1) : std::min(row + 1, std::max(s.Count(), 1));
  }
  // One painting serves all the single-line steps of the notch.
  return EndIf(ShowPage(s, 0));
}

}  // namespace

Outcome CarryOut(BrowseSession& s, std::uint8_t& command) {
  const BrowserSettings& st = Settings();
  switch (command) {
    case 2: return Exit(s, command);
    case 3: s.command = 3; return kBrowseCommand;
    case 4: return First(s);
    case 5: return Last(s);
    case 6:
      if (s.offset > 0) {
        --s.offset;
        PaintRows(s);
      }
      return std::nullopt;
    case 7:
      // The offset runs from 31999 back to 0, whereas command 6 stops at 0.
      s.offset = static_cast<std::uint16_t>((s.offset + 1) % kOffsetWrap);
      PaintRows(s);
      return std::nullopt;
    case 8: return LineUp(s);
    case 9: return LineDown(s);
    case 10: return PageUp(s);
    case 11: return PageDown(s);
    case 12: s.TakeCursorEntry(); return EndIf(FillFromKeyAndShow(s, true));
    case 13:
      if (st.help_proc) st.help_proc(kHelpCallerKind, s.fileblock, st.help_context);
      return std::nullopt;
    case kWheelUpCommand: return Wheel(s, true);
    case kWheelDownCommand: return Wheel(s, false);
    case 16:
    case 17:
      s.offset = command == 16 ? kFarRight : 0;
      s.TakeCursorEntry();
      // The loop sees the changed number and calls ReReadPage, so rows are built again with the
      // new offset.
      command = 14;
      return std::nullopt;
    default:
      if (command >= 28 && command <= 37) return Exit(s, command);
      return std::nullopt;  // 0, 1, and what Browse treats itself
  }
}

Outcome ReReadPage(BrowseSession& s) {
  return EndIf(s.jump ? FillFromKeyAndShow(s, true) : RefillAtAndShow(s, s.cursor_row));
}

Outcome UserCommand(BrowseSession& s, std::uint8_t& command) {
  const std::uint8_t called = command;
  s.command = command;
  s.ref = s.Row(s.cursor_row).ref;
  if (s.ref == LockedRef || s.ref == 0) {
    // The loop comes straight back with this variable without reading a key, so leaving the number
    // in place would repeat the command endlessly.
    command = 0;
    return std::nullopt;
  }
  const store::ErrorKind kind = ReadCallerRecord(s, s.ref).kind();
  if (kind > store::ErrorKind::kTryAgain) return kBrowseFailed;
  if (DeletedLinkOf(s) != 0 || kind == store::ErrorKind::kTryAgain) {
    s.TakeCursorEntry();
    PaintPlain(s);
    if (const int r = FillFromKeyAndShow(s, true); r != 0) return static_cast<std::int16_t>(r);
    PaintRow(s, s.cursor_row, true);
    command = 0;
    return std::nullopt;
  }
  s.key = s.Row(s.cursor_row).key;
  std::int16_t status = 0;
  s.user_command(s.fileblock, s.record, s.ref, s.key, s.key_number, s.command, status,
                 s.record_length);
  // A status set by the procedure ends Browse before the page is read again.
  if (status != 0) return status;
  if (const int r = FillFromKeyAndShow(s, true); r != 0) return static_cast<std::int16_t>(r);
  // If 20 was called and is still there, the next command is 0; if the procedure put 2 there, the
  // loop carries out 2 without waiting for a key.
  command = s.command == called ? 0 : s.command;
  return std::nullopt;
}

}  // namespace browser
