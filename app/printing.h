// Printing: the printer the lists go to, the frame every printed list shares, the
// ranked score lists of one category and class, the score sheet, the mailing labels,
// the results page, and the F8 menu that picks one of them.
//
// Every list is printed from the open participant fileblock in the order of one index,
// talks to the operator on the message line (dialogue.h) and opens and closes the
// printer itself. The lines of each list are made by participant/printed_lists.h (which
// archery-tool's print command uses too, so both give the same bytes); this file adds the
// printer, its tests and the operator's questions. Lines are code page 437 bytes.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "participant/participant.h"
#include "participant/printed_lists.h"
#include "store/isam.h"

namespace app {

// ---- The printer ----
//
// The printer the lists are printed on: a stream of text lines, each sent with a
// carriage return and a line feed, and an error state that a list tests as it goes.
//
// A list opens the printer when it starts and closes it when it ends. Anything that
// goes wrong (the device cannot be opened, a line cannot be written, the close fails)
// sets the error state; lines sent while it is set may be lost. ErrorSinceLastTest
// reports and clears it, so each test sees only what went wrong after the one before.
// Lines are code page 437 bytes; a line holds no line end of its own.
//
// FilePrinter is the program's printer. There is no printer device on this system, so
// the lists go to a file named PRN in the current directory (the club folder): each
// list is appended to it, the file being opened when the list starts and closed when it
// ends. To put the lists on paper, send the file to a real printer, for example
// `lp PRN` (or `iconv -f CP437 -t UTF-8 PRN | lp` for a printer that expects UTF-8),
// then remove or empty it.
//
// MemoryPrinter records the lines for tests and fails on demand.

inline constexpr std::string_view kPrinterFile = "PRN";
inline constexpr std::string_view kPrinterLineEnd = "\r\n";

class Printer {
 public:
  virtual ~Printer() = default;
  // Starts a list.
  virtual void Open() = 0;
  // Sends one line; the printer ends it with CR LF.
  virtual void WriteLine(std::string_view line) = 0;
  // Ends the list; the printer is closed afterwards even when this fails.
  virtual void Close() = 0;
  // True when something went wrong since the last call; clears the error state.
  virtual bool ErrorSinceLastTest() = 0;
};

// Appends to a file (PRN in the current directory unless told otherwise). Each line
// is written through at once, so an error shows at the line that caused it.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path = std::string(kPrinterFile));
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  void Open() override;
  void WriteLine(std::string_view line) override;
  void Close() override;
  bool ErrorSinceLastTest() override;

 private:
  std::string path_;
  int fd_ = -1;
  bool error_ = false;
};

// Keeps every line written (without its line end) across lists. Writing while not
// open is an error, as on a device that was never opened.
class MemoryPrinter : public Printer {
 public:
  void Open() override;
  void WriteLine(std::string_view line) override;
  void Close() override;
  bool ErrorSinceLastTest() override;

  // The next Open fails; the lines of that list are lost.
  void FailOpen() { fail_open_ = true; }
  // The n-th line from now (1 = the next) fails, and every line after it until the
  // next Open, as on a printer that ran out of paper.
  void FailAtLine(int n) { fail_in_ = n; }
  // Fires after each line that was kept, with the number of lines kept so far; it may
  // add to a test's console script (to press a key in the middle of a list).
  void OnLine(std::function<void(int lines)> hook) { on_line_ = std::move(hook); }

  const std::vector<std::string>& lines() const { return lines_; }
  bool is_open() const { return open_; }
  int opens() const { return opens_; }
  int closes() const { return closes_; }

 private:
  std::vector<std::string> lines_;
  std::function<void(int)> on_line_;
  bool open_ = false;
  bool error_ = false;
  bool failing_ = false;
  bool fail_open_ = false;
  int fail_in_ = 0;
  int opens_ = 0;
  int closes_ = 0;
};

// ---- The list frame ----
//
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

inline constexpr std::string_view kListTitle = " List ";
inline constexpr std::string_view kAbortPrintLine = "Press any key to abort print ";
inline constexpr std::string_view kPrinterError = "Printer error";
inline constexpr std::string_view kNoRecords = "No records available";

using participant::BlankRun;
using participant::ScoreText;

// The printer test between records: after a printer error shows "Printer error" and
// gives false; otherwise false when the operator asks to stop (PrintAbortRequested);
// true to go on.
bool PrinterTest(Printer& printer);

// Prints the list the maker makes, testing the printer where the maker asks for it.
void PrintList(Fileblock* fileblock, Printer& printer, participant::ListMaker list);

// ---- Score lists ----
//
// The ranked score list of one category and one bow class, in Total Score order
// (highest first), and the ten lists the print menu offers (layout in
// participant/printed_lists.h). The printer is tested after each printed line only.

using participant::kScoreColumns;
using participant::kScoreLists;
using participant::ScoreListChoice;
using participant::ScoreListLine;

void PrintScoreList(Fileblock* fileblock, Printer& printer, std::string_view category,
                    std::string_view heading, int indent, std::string_view bow_class);
void PrintScoreList(Fileblock* fileblock, Printer& printer, const ScoreListChoice& choice);

// ---- Score sheet ----
//
// A block of seven lines for every participant with a total other than 0, in Total
// Score order, nine blocks to a 66-line page. The printer is tested after every record,
// printed or not.

using participant::kBlockPageGap;
using participant::kBlocksPerPage;
using participant::kScoreSheetColumns;
using participant::ScoreSheetBlock;

void PrintScoreSheet(Fileblock* fileblock, Printer& printer);

// ---- Mailing labels ----
//
// Mailing labels in Last Name order, for the members of the club (home club exactly
// "BRAMBLEWOOD FLETCHERS") and for everybody else; ten labels of six lines to a 66-line
// page. The non-member list tests the printer after every record, labelled or not; the
// member list after each label only.

using participant::IsClubMember;
using participant::kClubName;
using participant::kLabelPageGap;
using participant::kLabelsPerPage;
using participant::MemberLabel;
using participant::NonMemberLabel;

void PrintNonMemberLabels(Fileblock* fileblock, Printer& printer);
void PrintMemberLabels(Fileblock* fileblock, Printer& printer);

// ---- The results page ----
//
// Every category and class ranked (participant/results.h) as one web page, results.html
// in the club folder (the current directory), with the club's name where it is set.
// The participants are read in Last Name order under the same frame as the lists (the
// count first, "No records available" without records, the lock question); the page is
// written as participant/output_file.h writes a file: under a temporary name and put in
// place when whole, so a failure never leaves half a page (through a link to where it
// points; straight into a device, or a FIFO that is being read). The notice then says
// where the page went, or why it was not written.

inline constexpr std::string_view kResultsTitle = " Results ";
inline constexpr std::string_view kResultsFile = "results.html";
inline constexpr std::string_view kResultsWritten = "Results page written to ";
inline constexpr std::string_view kResultsNotWritten = "Results page not written: ";

// The notice for the page written to path: the path's end only, after "...", when the
// whole would not fit the message line with its " Press any key...".
std::string ResultsWrittenNotice(std::string_view path);

void WriteResultsPage(Fileblock* fileblock, const std::string& path = std::string(kResultsFile));

// ---- F8 Print: the print menu ----
//
// The chain of one-letter menus on the message line that picks a list and prints it.
// Each menu takes only its listed letters (either case), or a click on a choice's words,
// and ignores every other key; E)xit and A)bort print nothing, and Esc and the right
// button leave a menu as they do. F1 tells what each choice prints. R)esults, the last choice of the first menu, is this
// program's addition to the printed lists: it writes the results page.
//
//   first menu   C cadets (limited)  L ladies…  J juniors…  M men…  A mailing…  E  R
//   ladies       L limited  U unlimited  A
//   juniors      L limited  U unlimited  B barebow  A
//   men          L limited  U unlimited  B barebow  H bowhunter  A
//   mailing      A labels of non-members  C labels of members  S score sheet  E
//
// The fileblock must be open; the printer is opened and closed by the list.

inline constexpr std::string_view kPrintMenuPrompt =
    "Sort by   C)adet   L)adies   J)uniors   M)en   M(A)iling List  E)xit  R)esults";
inline constexpr std::string_view kLadiesMenuPrompt =
    "Sort by  Ladies   L)imited  or  U)nlimited  or  A)bort";
inline constexpr std::string_view kJuniorsMenuPrompt =
    "Sort by Juniors  L)imited  or  U)nlimited  or  B)areBow  or  A)bort";
inline constexpr std::string_view kMensMenuPrompt =
    "Sort by Mens   L)imited, U)nlimited, B)areBow, Bow(H)unter UnLimited, A)bort";
inline constexpr std::string_view kMailingMenuPrompt = "Sort by   A)ll, C)lub, S)aa, E)xit";

void PrintMenu(Fileblock* fileblock, Printer& printer);

}  // namespace app
