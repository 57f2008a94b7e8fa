// Printing: the printer the lists go to, the frame every printed list shares, the
// ranked score lists of one category and class, the score sheet, the mailing labels,
// and the F8 menu that picks one of them.
//
// Every list is printed from the open participant fileblock in the order of one index,
// talks to the operator on the message line (dialogue.h) and opens and closes the
// printer itself. Lines are code page 437 bytes.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "participant/participant.h"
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

// n blanks, but at least one.
std::string BlankRun(int n);

// A score right-aligned in 5 characters.
std::string ScoreText(int score);

// The printer test between records: after a printer error shows "Printer error" and
// gives false; otherwise false when the operator asks to stop (PrintAbortRequested);
// true to go on.
bool PrinterTest(Printer& printer);

struct PrintedList {
  int key_number = participant::kKeyLastName;  // the index walked
  std::vector<std::string> heading;     // lines printed before the first record
  // Fires once per record in index order (the record is AppState::current_record);
  // prints its lines and makes the printer test where the list wants one. Returns false
  // to stop the list. It may use the printer and the dialogue layer, no store call.
  std::function<bool(const participant::ParticipantRecord& record)> print_record;
};

void PrintList(Fileblock* fileblock, Printer& printer, const PrintedList& list);

// ---- Score lists ----
//
// The ranked score list of one category and one bow class, printed in Total Score
// order (highest first), and the ten lists the print menu offers.
//
//   <indent blanks>HEADING
//   (2 empty lines)
//   First Name      Last Name          Score1 Score2 Score3 Score4 Total Score
//   (2 empty lines)
//    1. FIRST           LAST           sc 1  sc 2  sc 3  sc 4       TOTAL
//   ...
//   10. ...
//
// A participant is listed when the category and class names equal the ones given
// (names of the code tables, trailing blanks included) and the total is not 0. Ranks
// count printed lines: equal totals get consecutive ranks in index order. The printer
// is tested after each printed line only. The list frame does the rest.

struct ScoreListChoice {
  std::string_view category;  // a GenderCategory name
  std::string_view heading;
  int indent;                  // (80 - length of the heading) div 2
  std::string_view bow_class;  // a BowClass name
};

// The lists of the print menu, in its order: cadets; ladies limited, unlimited;
// juniors limited, unlimited, barebow; men limited, unlimited, barebow, bowhunter.
inline constexpr std::array<ScoreListChoice, 10> kScoreLists = {{
    {"CADET ", "CADET SCORES", 34, "LIMITED  "},
    {"LADIES", "LADIES LIMITED SCORES", 29, "LIMITED  "},
    {"LADIES", "LADIES UNLIMITED SCORES", 28, "UNLIMITED"},
    {"JUNIOR", "JUNIOR LIMITED SCORES", 29, "LIMITED  "},
    {"JUNIOR", "JUNIOR UNLIMITED SCORES", 28, "UNLIMITED"},
    {"JUNIOR", "JUNIOR BAREBOW SCORES", 29, "BAREBOW  "},
    {"MEN   ", "MENS LIMITED SCORES", 30, "LIMITED  "},
    {"MEN   ", "MENS UNLIMITED SCORES", 29, "UNLIMITED"},
    {"MEN   ", "MENS BAREBOW SCORES", 30, "BAREBOW  "},
    {"MEN   ", "MENS BOWHUNTER UNLIMITED SCORES", 24, "BOWHUNTER"},
}};

inline constexpr std::string_view kScoreColumns =
    "First Name      Last Name          Score1 Score2 Score3 Score4 Total Score";

// The printed line of one participant at a rank.
std::string ScoreListLine(int rank, std::string_view first_name, std::string_view last_name,
                          const std::array<int, 4>& scores, int total);

void PrintScoreList(Fileblock* fileblock, Printer& printer, std::string_view category,
                    std::string_view heading, int indent, std::string_view bow_class);
void PrintScoreList(Fileblock* fileblock, Printer& printer, const ScoreListChoice& choice);

// ---- Score sheet ----
//
// The score sheet: a block of seven lines for every participant with a total other
// than 0, in Total Score order (highest first), nine blocks to a 66-line page.
//
//   (2 empty lines, once)
//      LAST       FIRST
//      HOME CLUB
//      CATEGORY   CLASS
//      Score 1  Score2  Score3   Score4  Total
//      s1        s2        s3        s4    total
//   (2 empty lines; after every ninth block 3 more)
//
// The printer is tested after every record, printed or not. The list frame does the
// rest.

inline constexpr std::string_view kScoreSheetColumns = "Score 1  Score2  Score3   Score4  Total";
inline constexpr int kBlocksPerPage = 9;
inline constexpr int kBlockPageGap = 3;

// The seven lines of one participant's block.
std::vector<std::string> ScoreSheetBlock(const participant::ParticipantRecord& record);

void PrintScoreSheet(Fileblock* fileblock, Printer& printer);

// ---- Mailing labels ----
//
// Mailing labels, in Last Name order: for the members of the club (home club exactly
// "BRAMBLEWOOD FLETCHERS", letter case included) and for everybody else. Six lines a
// label, ten labels to a 66-line page.
//
//   (2 empty lines, once)
//      LAST NAME  FIRST NAME        members: 7 blanks between the names;
//      ADDRESS                      others: the last name in a column of 15
//      CITY                         (at least one blank after it)
//      PROV    POSTAL
//   (2 empty lines; after every tenth label 6 more)
//
// The non-member list tests the printer after every record, labelled or not; the
// member list after each label only. The list frame does the rest.

inline constexpr std::string_view kClubName = "BRAMBLEWOOD FLETCHERS";
inline constexpr int kLabelsPerPage = 10;
inline constexpr int kLabelPageGap = 6;

bool IsClubMember(const participant::ParticipantRecord& record);

// The six lines of a label.
std::vector<std::string> MemberLabel(const participant::ParticipantRecord& record);
std::vector<std::string> NonMemberLabel(const participant::ParticipantRecord& record);

void PrintNonMemberLabels(Fileblock* fileblock, Printer& printer);
void PrintMemberLabels(Fileblock* fileblock, Printer& printer);

// ---- F8 Print: the print menu ----
//
// The chain of one-letter menus on the message line that picks a list and prints it.
// Each menu takes only its
// listed letters (either case) and ignores every other key; E)xit and A)bort print
// nothing.
//
//   first menu   C cadets (limited)  L ladies…  J juniors…  M men…  A mailing…  E
//   ladies       L limited  U unlimited  A
//   juniors      L limited  U unlimited  B barebow  A
//   men          L limited  U unlimited  B barebow  H bowhunter  A
//   mailing      A labels of non-members  C labels of members  S score sheet  E
//
// The fileblock must be open; the printer is opened and closed by the list.

inline constexpr std::string_view kPrintMenuPrompt =
    "Sort by   C)adet   L)adies   J)uniors   M)en   M(A)iling List  E)xit";
inline constexpr std::string_view kLadiesMenuPrompt =
    "Sort by  Ladies   L)imited  or  U)nlimited  or  A)bort";
inline constexpr std::string_view kJuniorsMenuPrompt =
    "Sort by Juniors  L)imited  or  U)nlimited  or  B)areBow  or  A)bort";
inline constexpr std::string_view kMensMenuPrompt =
    "Sort by Mens   L)imited, U)nlimited, B)areBow, Bow(H)unter UnLimited, A)bort";
inline constexpr std::string_view kMailingMenuPrompt = "Sort by   A)ll, C)lub, S)aa, E)xit";

void PrintMenu(Fileblock* fileblock, Printer& printer);

}  // namespace app
