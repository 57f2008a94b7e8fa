/*
 * Turns club records into six-line address labels and sends them to the printer. The two public
 * print functions hand PrintLabels a filter, a label builder and a flag. PrintLabels wraps these
 * in a record callback for PrintList, which gets the fileblock, the printer and the key to list
 * by. The result of PrinterTest goes back through that callback.
 */
#include "app/mailing_labels.h"

#include <functional>

#include "app/print_frame.h"

namespace app {
namespace {

constexpr std::string_view kMargin = "   ";

std::vector<std::string> Label(const club::ParticipantRecord& record, const std::string& name_line) {
  const std::string m(kMargin);
  return {
      m + name_line,
      m + record.Address(),
      m + record.City(),
      m + record.Province() + "    " + record.PostalCode(),
      "",
      "",
  };
}

// The frame of both lists: labels for the records `wanted` takes, a page gap after
// every tenth, and the printer test after every label (or every record).
void PrintLabels(Fileblock* fileblock, Printer& printer,
                 const std::function<bool(const club::ParticipantRecord&)>& wanted,
                 const std::function<std::vector<std::string>(const club::ParticipantRecord&)>& label,
                 bool test_every_record) {
  PrintedList list;
  list.key_number = club::kKeyLastName;
  list.heading = {"", ""};
  int labels = 0;
  // Captures by reference, so it is valid only while this function runs; PrintList is called
  // before the locals go.
  list.print_record = [&](const club::ParticipantRecord& record) {
    if (!wanted(record)) return test_every_record ? PrinterTest(printer) : true;
    for (const std::string& line : label(record)) printer.WriteLine(line);
    // Counts printed labels, not records, so skipped records never shift the gap: labels 10 and 20
    // bring it, label 11 does not.
    if (++labels % kLabelsPerPage == 0) {
      for (int i = 0; i < kLabelPageGap; ++i) printer.WriteLine("");
    }
    return PrinterTest(printer);
  };
  PrintList(fileblock, printer, list);
}

}  // namespace

bool IsClubMember(const club::ParticipantRecord& record) { return record.HomeClub() == kClubName; }

std::vector<std::string> MemberLabel(const club::ParticipantRecord& record) {
  return Label(record, record.LastName() + "       " + record.FirstName());
}

std::vector<std::string> NonMemberLabel(const club::ParticipantRecord& record) {
  const std::string last = record.LastName();
  // BAKER gets 15 - 5 = 10 blanks. The cast keeps the subtraction signed, so a name over 15
  // letters gives a negative count.
  return Label(record, last + BlankRun(15 - static_cast<int>(last.size())) + record.FirstName());
}

void PrintNonMemberLabels(Fileblock* fileblock, Printer& printer) {
  PrintLabels(
      fileblock, printer, [](const club::ParticipantRecord& r) { return !IsClubMember(r); },
      NonMemberLabel, true);
}

void PrintMemberLabels(Fileblock* fileblock, Printer& printer) {
  PrintLabels(fileblock, printer, IsClubMember, MemberLabel, false);
}

}  // namespace app
