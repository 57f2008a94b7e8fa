#include "app/print_frame.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/dialogue.h"
#include "app/header_line.h"
#include "app/lock_retry.h"
#include "app/next_record_in_order.h"
#include "text/text_fit.h"

namespace app {

std::string BlankRun(int n) { return std::string(static_cast<std::size_t>(std::max(n, 1)), ' '); }

std::string ScoreText(int score) { return text::NumberText(score, 5); }

bool PrinterTest(Printer& printer) {
  if (printer.ErrorSinceLastTest()) {
    ShowNotice(kPrinterError, true, true);
    return false;
  }
  return !PrintAbortRequested();
}

void PrintList(Fileblock* fileblock, Printer& printer, const PrintedList& list) {
  AppState& state = State();
  ShowHeaderLine(kListTitle);

  int32_t count = 0;
  if (!Retrying([&] { count = RecordCount(fileblock); })) return;
  if (!IsamSuccess) count = 0;  // a count that failed reads as none
  if (count <= 0) {
    ShowNotice(kNoRecords, true, true);
    return;
  }
  if (!Retrying([&] { IndexResetPosition(fileblock, list.key_number); })) return;
  if (!IsamSuccess) return;

  RecordRef ref = 0;
  std::string key;
  bool ok = NextRecordInOrder(fileblock, list.key_number, ref, key, state.current_record);
  if (state.lock_retry) return;

  printer.Open();
  ShowMessageLine(kAbortPrintLine);
  for (const std::string& line : list.heading) printer.WriteLine(line);
  // ok turns false when the walk passes the end of the index (each record has then been
  // seen once), or when the list, the operator or a lock stops it.
  while (IsamSuccess && ok) {
    ok = list.print_record(state.current_record);
    if (ok) {
      ok = NextRecordInOrder(fileblock, list.key_number, ref, key, state.current_record);
      if (state.lock_retry) ok = false;
    }
  }
  // A step or a read that failed in the middle: the list is incomplete, so say so.
  const bool store_failed = ok && !IsamSuccess;
  const int error = IsamError;
  printer.Close();

  // An error no test saw (a list that printed only its heading, a failed close) must
  // not pass for a list printed.
  if (printer.ErrorSinceLastTest()) ShowNotice(kPrinterError, true, true);
  if (store_failed) ShowIsamError(error);
}

}  // namespace app
