// The frame every printed list shares: count the records, walk one index of the
// fileblock from its first entry to its last with the record in AppState::current_record,
// and let the list print what qualifies, testing the printer as it goes.
//
// The printer is opened after the first record was read and closed at the end
// whatever happened. A list stops at the first printer error ("Printer error" notice
// with a key wait and the tone), when the operator answers Yes to "Do you really wish
// to quit?" after pressing a key, when the operator gives up at a lock question, and at
// a record-store failure (shown with ShowIsamError). An error of the printer that no
// test saw during the list (a list that printed nothing but its heading, a close that
// failed) is reported as "Printer error" at the end. Without records the notice
// "No records available" comes instead and nothing is printed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/printer.h"
#include "club/participant.h"
#include "store/isam.h"

namespace app {

inline constexpr std::string_view kListTitle = " List ";
inline constexpr std::string_view kAbortPrintLine = "Press any key to abort print ";
inline constexpr std::string_view kPrinterError = "Printer error";
inline constexpr std::string_view kNoRecords = "No records available";

// n blanks, but at least one.
std::string BlankRun(int n);

// A score right-aligned in 5 characters.
std::string ScoreText(int score);

// The printer test between records: after a printer error shows "Printer error" and
// gives false; otherwise false when the operator asks to stop (PrintAbortRequested);
// true to go on.
bool PrinterTest(Printer& printer);

struct PrintedList {
  int key_number = club::kKeyLastName;     // the index walked
  std::vector<std::string> heading;  // lines printed before the first record
  // Fires once per record in index order (the record is AppState::current_record);
  // prints its lines and makes the printer test where the list wants one. Returns false
  // to stop the list. It may use the printer and the dialogue layer, no store call.
  std::function<bool(const club::ParticipantRecord& record)> print_record;
};

void PrintList(Fileblock* fileblock, Printer& printer, const PrintedList& list);

}  // namespace app
