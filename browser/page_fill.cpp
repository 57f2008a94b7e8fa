#include "browser/page_fill.h"

#include <algorithm>
#include <functional>

#include "browser/index_steps.h"
#include "browser/key_range.h"
#include "store/byte_order.h"
#include "store/errors.h"
#include "store/sectioned_read.h"

namespace browser {
namespace {

using store::ErrorKind;
using store::Status;

// A step that failed: the fill gives 2.
bool Failed(Status step) { return step.kind() > ErrorKind::kExpected; }
// A step that found nothing there (end of index, not found).
bool Nothing(Status step) { return step.kind() == ErrorKind::kExpected; }

// The steps on a work row.
Status Search(BrowseSession& s, BrowserRow& w) {
  return SearchStep(s.fileblock, s.key_number, w.ref, w.key);
}
Status Next(BrowseSession& s, BrowserRow& w) {
  return NextStep(s.fileblock, s.key_number, w.ref, w.key);
}
Status Previous(BrowseSession& s, BrowserRow& w) {
  return PreviousStep(s.fileblock, s.key_number, w.ref, w.key);
}
Status Find(BrowseSession& s, BrowserRow& w, int direction) {
  return FindEntryStep(s.fileblock, s.key_number, w.ref, w.key, direction);
}

BrowserRow Entry(const BrowserRow& w) { return BrowserRow{w.key, w.ref, {}}; }
BrowserRow CallerEntry(const BrowseSession& s) { return BrowserRow{s.key, s.ref, {}}; }

template <typename Call>
Status RetryWhileFailing(Call call) {
  const int attempts = std::max<int>(1, Settings().lock_retry_count);
  Status status;
  for (int i = 0; i < attempts; ++i) {
    call();
    status = IsamStatus();
    if (status.ok()) break;
  }
  return status;
}

// Runs op between a read lock and its release when read locking is on. The release
// leaves the fill's store result as the fill ended.
int UnderReadLock(BrowseSession& s, const std::function<int()>& op) {
  if (!Settings().read_locking) return op();
  const Status locked = RetryWhileFailing([&] { FileblockReadLock(s.fileblock); });
  if (!locked.ok()) return locked.kind() > ErrorKind::kTryAgain ? 2 : op();
  const int result = op();
  const KeptIsamResult kept;
  (void)RetryWhileFailing([&] { FileblockUnlock(s.fileblock); });
  return result;
}

// Rows from..N get work and the entries after it while they are in the range. A failed
// step gives 2, or with quiet_failures only ends the filling.
int FillDownFrom(BrowseSession& s, BrowserRow& work, int from, bool quiet_failures = false) {
  Status step;
  for (int i = from; i <= s.rows && step.ok() && s.InRange(work.key);) {
    s.Row(i) = Entry(work);
    if (++i <= s.rows) {
      step = Next(s, work);
      if (Failed(step) && !quiet_failures) return 2;
    }
  }
  return 0;
}

int RefillAtUnlocked(BrowseSession& s, int a);

// Brings up to n entries before row 1 in at the top and counts them in brought: 0 done
// (brought may be 0 when the range begins at row 1), 1 nothing in the index before row
// 1, 2 a failed step (the entries brought in so far stay).
int BringInAbove(BrowseSession& s, int n, int& brought) {
  brought = 0;
  BrowserRow work = Entry(s.Row(1));
  Status step = Find(s, work, 0);
  if (Failed(step)) return 2;
  // An entry that is gone: the one before where it stood.
  step = Nothing(step) ? Find(s, work, -1) : Previous(s, work);
  if (!step.ok()) return Failed(step) ? 2 : 1;
  while (brought < n && step.ok() && s.InRange(work.key)) {
    InsertAtTop(s, Entry(work));
    if (++brought < n) {
      step = Previous(s, work);
      if (Failed(step)) return 2;
    }
  }
  return 0;
}

int ScrollUpUnlocked(BrowseSession& s, int n) {
  s.scrolled = 0;
  if (s.Row(1).empty()) return 1;
  int brought = 0;
  const int r = BringInAbove(s, n, brought);
  if (r == 1) {
    s.ref = s.Row(1).ref;
    s.key = s.Row(1).key;
    return RefillAtUnlocked(s, 1);
  }
  if (r > 1) return 2;
  s.scrolled = brought;
  return 0;
}

int ScrollDownUnlocked(BrowseSession& s, int n) {
  s.scrolled = 0;
  const int c = s.Count();
  if (c == 0) return 1;
  BrowserRow work = Entry(s.Row(c));
  Status step = Find(s, work, 0);
  if (Failed(step)) return 2;
  step = Next(s, work);
  if (Nothing(step)) {
    s.ref = s.Row(c).ref;
    s.key = s.Row(c).key;
    return RefillAtUnlocked(s, c);
  }
  if (Failed(step)) return 2;
  int i = 1;
  while (i <= n && step.ok() && s.InRange(work.key)) {
    InsertAtBottom(s, Entry(work));
    if (++i <= n) {
      step = Next(s, work);
      if (Failed(step)) return 2;
    }
  }
  s.scrolled = i - 1;
  return 0;
}

int FillFromLowUnlocked(BrowseSession& s) {
  BrowserRow work{s.low_key, 0, {}};
  const Status step = Search(s, work);
  if (Failed(step)) return 2;
  if (Nothing(step) || !s.InRange(work.key)) return 1;
  return FillDownFrom(s, work, 1);
}

int FillFromHighUnlocked(BrowseSession& s) {
  BrowserRow work{PadToTop(s.high_key), kTopRef, {}};
  Status step = Find(s, work, -1);
  if (Failed(step)) return 2;
  if (Nothing(step) || !s.InRange(work.key)) return 1;
  for (int i = 1; i <= s.rows && step.ok() && s.InRange(work.key);) {
    InsertAtTop(s, Entry(work));
    if (++i <= s.rows) {
      step = Previous(s, work);
      if (Failed(step)) return 2;
    }
  }
  return 0;
}

int FillFromKeyUnlocked(BrowseSession& s) {
  BrowserRow work = CallerEntry(s);
  Status step = Find(s, work, -1);
  if (Failed(step)) return 2;
  if (Nothing(step) || !s.InRange(work.key)) {
    step = Next(s, work);
    // A failing step is a failure, not an empty range.
    if (Failed(step)) return 2;
    if (Nothing(step) || !s.InRange(work.key)) return 1;
  }
  if (FillDownFrom(s, work, 1) != 0) return 2;
  s.cursor_row = 1;
  const int d = s.rows - s.Count();
  if (d > 0) {
    // The range ended inside the window: fill it up with the entries before.
    if (ScrollUpUnlocked(s, d) > 1) return 2;
    if (s.Count() == 0) return 1;
    s.cursor_row = s.scrolled + 1;
  }
  return 0;
}

// Step 2 of RefillAt: where to start when the caller's entry lies beyond the range.
int FindBackwards(BrowseSession& s, BrowserRow& work) {
  work = CallerEntry(s);
  const Status step = Find(s, work, -1);
  return step.ok() ? 0 : (Failed(step) ? 2 : 1);
}

int RefillAtUnlocked(BrowseSession& s, int a) {
  s.EmptyRows();
  BrowserRow work = CallerEntry(s);
  Status step = Find(s, work, +1);
  if (Failed(step)) return 2;
  if (step.ok() && !s.InRange(work.key)) {
    if (const int r = FindBackwards(s, work); r != 0) return r;
  } else if (Nothing(step)) {
    if (step.code() == store::kErrNoNext) {
      if (const int r = FindBackwards(s, work); r != 0) return r;
    } else {
      step = Next(s, work);
      if (!step.ok()) return Failed(step) ? 2 : 1;
    }
  }
  step = Status::Ok();
  int i = a;
  while (i >= 1 && step.ok() && s.InRange(work.key)) {
    s.Row(i) = Entry(work);
    if (--i > 0) {
      step = Previous(s, work);
      if (Failed(step)) return 2;
    }
  }
  if (i > 0) {
    // The range began below row 1: move the entries up to the top.
    for (int r = i + 1; r <= a; ++r) s.Row(r - i) = s.Row(r);
    for (int r = a - i + 1; r <= a; ++r) s.Row(r) = BrowserRow{};
    a = std::max(a - i, 1);
  }
  if (a < s.rows) {
    step = FindEntryStep(s.fileblock, s.key_number, s.ref, s.key, +1);
    if (Failed(step)) return 2;
    if (step.ok()) {
      step = Next(s, work);
      if (step.ok()) FillDownFrom(s, work, a + 1, /*quiet_failures=*/true);
    }
    s.cursor_row = a;
    // The range ended inside the window: the entries before row 1 fill it up, so that
    // the window never shows fewer entries than the range holds. The current entry
    // moves down with them. As with the rows below, a failing step only ends this.
    const int d = s.rows - s.Count();
    if (d > 0 && !s.Row(1).empty()) {
      int brought = 0;
      (void)BringInAbove(s, d, brought);
      s.cursor_row += brought;
    }
  }
  // A window left empty has nothing of the range to show.
  return s.Count() == 0 ? 1 : 0;
}

bool BuildRowsUnlocked(BrowseSession& s) {
  const bool read = Settings().read_row_records;
  for (int i = 1; i <= s.rows; ++i) {
    BrowserRow& row = s.Row(i);
    if (row.empty()) continue;
    if (read && row.ref != LockedRef) {
      const ErrorKind kind = ReadCallerRecord(s, row.ref).kind();
      if (kind > ErrorKind::kTryAgain) return false;
      if (kind == ErrorKind::kTryAgain) row.ref = LockedRef;
    }
    if (s.build) s.build(row, s.key_number, s.record, s.record_length);
    if (row.text.size() > kMaxRowText) row.text.resize(kMaxRowText);
  }
  return true;
}

}  // namespace

int FillFromLow(BrowseSession& s) {
  return UnderReadLock(s, [&] { return FillFromLowUnlocked(s); });
}
int FillFromHigh(BrowseSession& s) {
  return UnderReadLock(s, [&] { return FillFromHighUnlocked(s); });
}
int FillFromKey(BrowseSession& s) {
  return UnderReadLock(s, [&] { return FillFromKeyUnlocked(s); });
}
int RefillAt(BrowseSession& s, int a) {
  return UnderReadLock(s, [&] { return RefillAtUnlocked(s, a); });
}
int ScrollUp(BrowseSession& s, int n) {
  return UnderReadLock(s, [&] { return ScrollUpUnlocked(s, n); });
}
int ScrollDown(BrowseSession& s, int n) {
  return UnderReadLock(s, [&] { return ScrollDownUnlocked(s, n); });
}

bool BuildRows(BrowseSession& s) {
  return UnderReadLock(s, [&] { return BuildRowsUnlocked(s) ? 0 : 2; }) == 0;
}

Status ReadCallerRecord(BrowseSession& s, RecordRef ref) {
  if (s.sectioned) {
    SectionedRead(s.fileblock, ref, s.record, s.record_length);
  } else {
    RecordRead(s.fileblock, ref, s.record);
  }
  return IsamStatus();
}

std::int32_t DeletedLinkOf(const BrowseSession& s) {
  return s.record.size() < 4 ? 0 : store::GetI32(s.record.data());
}

void InsertAtTop(BrowseSession& s, const BrowserRow& entry) {
  for (int i = s.rows; i >= 2; --i) s.Row(i) = s.Row(i - 1);
  s.Row(1) = entry;
}

void InsertAtBottom(BrowseSession& s, const BrowserRow& entry) {
  const int c = s.Count();
  if (c < s.rows) {
    s.Row(c + 1) = entry;
    return;
  }
  for (int i = 1; i < s.rows; ++i) s.Row(i) = s.Row(i + 1);
  s.Row(s.rows) = entry;
}

}  // namespace browser
