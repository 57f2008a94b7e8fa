// Filling the window from the index: the first and last pages of the range, the page
// around the caller's entry, and scrolling entries in at either edge; then building
// the rows' texts.
//
// Every fill returns 0 (the window holds entries), 1 (nothing in the range to show) or
// 2 (the record store failed; IsamError tells why). The fills keep invariant (1) of
// browse_session.h and leave the cursor row where each says. The caller's ref and key
// (the current entry) are read by FillFromKey and RefillAt, and set by RefillAt and by
// the fallbacks of the scrolls.
//
// With Settings().read_locking each function runs between FileblockReadLock and
// FileblockUnlock (each retried while it fails, up to lock_retry_count calls); a lock
// that fails for good with a try-again error lets the fill run unlocked, any worse
// failure gives 2 without running it.
#pragma once

#include "browser/browse_session.h"

namespace browser {

// The first page of the range, from row 1.
int FillFromLow(BrowseSession& s);
// The last page of the range, ending with its last entry in row k.
int FillFromHigh(BrowseSession& s);
// From the caller's entry (or the one before it) in row 1 downwards; when the range
// ends inside the window the entries before it are brought in above. The rows must be
// empty; the cursor row ends on the caller's entry.
int FillFromKey(BrowseSession& s);
// The caller's entry (or the next greater one; at the end of the range the greatest
// one before it) goes to row a, the entries before it above, the ones after it below;
// the cursor row becomes a when a is below the window's last row. When the range ends
// inside the window, entries before row 1 come in at the top until the window is full
// or the range is used up, and the cursor row moves down with the caller's entry.
int RefillAt(BrowseSession& s, int a);
// Up to n entries before row 1 come in at the top (s.scrolled says how many). With
// nothing before the window the page is re-read around row 1 (RefillAt(1)).
int ScrollUp(BrowseSession& s, int n);
// Up to n entries after the last row come in at the bottom; with nothing after it the
// page is re-read around that row.
int ScrollDown(BrowseSession& s, int n);

// Reads each non-empty row's record into the caller's buffer (with read_row_records)
// and lets the RowBuildProc set its text. A record a lock keeps from being read makes
// its row LockedRef; false when a read fails otherwise.
bool BuildRows(BrowseSession& s);

// Reads record ref into the caller's buffer: through the chain of sections when the
// session browses sectioned records (setting the record length), else with RecordRead.
// The read's result.
store::Status ReadCallerRecord(BrowseSession& s, RecordRef ref);
// The record's DeletedLink in the caller's buffer: not 0 once the record is deleted.
std::int32_t DeletedLinkOf(const BrowseSession& s);

// Row edits without the index: rows shift down (row N's entry is dropped) or, in a
// full window, up (row 1's entry is dropped).
void InsertAtTop(BrowseSession& s, const BrowserRow& entry);
void InsertAtBottom(BrowseSession& s, const BrowserRow& entry);

}  // namespace browser
