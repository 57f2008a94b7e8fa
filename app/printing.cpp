// Printing: the printer, the list frame, the score lists, the score sheet, the mailing
// labels, the results page and the print menu.
#include "app/printing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app_state.h"
#include "app/dialogue.h"
#include "app/retry_protocol.h"
#include "app/screen_layout.h"
#include "participant/club_name.h"
#include "participant/output_file.h"
#include "participant/results.h"
#include "participant/results_writers.h"
#include "text/cp437.h"

namespace app {

// ---- The printer ----

FilePrinter::FilePrinter(std::string path) : path_(std::move(path)) {}

FilePrinter::~FilePrinter() {
  if (fd_ >= 0) ::close(fd_);
}

void FilePrinter::Open() {
  if (fd_ >= 0) Close();
  // Append: lists printed one after another all wait in the file until it is sent on.
  // A symbolic link named PRN is followed on purpose, unlike the links refused where the
  // programs write files of their own: a link to a printer device is how a club prints
  // straight to paper.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) error_ = true;
}

void FilePrinter::WriteLine(std::string_view line) {
  if (fd_ < 0) {
    error_ = true;
    return;
  }
  std::string bytes(line);
  bytes += kPrinterLineEnd;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = true;
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void FilePrinter::Close() {
  if (fd_ < 0) return;
  if (::close(fd_) != 0) error_ = true;
  fd_ = -1;
}

bool FilePrinter::ErrorSinceLastTest() {
  const bool error = error_;
  error_ = false;
  return error;
}

void MemoryPrinter::Open() {
  ++opens_;
  failing_ = false;
  open_ = !fail_open_;
  if (fail_open_) error_ = true;
  fail_open_ = false;
}

void MemoryPrinter::WriteLine(std::string_view line) {
  if (fail_in_ > 0 && --fail_in_ == 0) failing_ = true;
  if (!open_ || failing_) {
    error_ = true;
    return;
  }
  lines_.emplace_back(line);
  if (on_line_) on_line_(static_cast<int>(lines_.size()));
}

void MemoryPrinter::Close() {
  if (open_) ++closes_;
  open_ = false;
}

bool MemoryPrinter::ErrorSinceLastTest() {
  const bool error = error_;
  error_ = false;
  return error;
}

// ---- The list frame ----

bool PrinterTest(Printer& printer) {
  if (printer.ErrorSinceLastTest()) {
    ShowNotice(kPrinterError, true, true);
    return false;
  }
  return !PrintAbortRequested();
}

namespace {

// The frame's first steps, shared by the lists and the results page: the header line,
// the count ("No records available" without records), the index's first entry. False
// when there is nothing to go on with (the notice was given, the operator gave up, the
// store failed).
bool StartWalk(Fileblock* fileblock, std::string_view title, int key_number, RecordRef& ref, std::string& key,
               bool& ok) {
  AppState& state = State();
  ShowHeaderLine(title);

  int32_t count = 0;
  if (!Retrying([&] { count = RecordCount(fileblock); })) return false;
  if (!IsamSuccess) count = 0;  // a count that failed reads as none
  if (count <= 0) {
    ShowNotice(kNoRecords, true, true);
    return false;
  }
  if (!Retrying([&] { IndexResetPosition(fileblock, key_number); })) return false;
  if (!IsamSuccess) return false;

  ref = 0;
  key.clear();
  ok = NextRecordInOrder(fileblock, key_number, ref, key, state.current_record);
  return !state.lock_retry;
}

}  // namespace

void PrintList(Fileblock* fileblock, Printer& printer, participant::ListMaker list) {
  AppState& state = State();
  RecordRef ref = 0;
  std::string key;
  bool ok = false;
  if (!StartWalk(fileblock, kListTitle, list.key_number, ref, key, ok)) return;

  printer.Open();
  ShowMessageLine(kAbortPrintLine);
  for (const std::string& line : list.heading) printer.WriteLine(line);
  // ok turns false when the walk passes the end of the index (each record has then been
  // seen once), or when the printer, the operator or a lock stops it.
  while (IsamSuccess && ok) {
    const participant::ListRecordLines out = list.record(state.current_record);
    for (const std::string& line : out.lines) printer.WriteLine(line);
    if (out.test_printer) ok = PrinterTest(printer);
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

// ---- Score lists, score sheet, mailing labels ----

void PrintScoreList(Fileblock* fileblock, Printer& printer, std::string_view category,
                    std::string_view heading, int indent, std::string_view bow_class) {
  PrintList(fileblock, printer, participant::ScoreListMaker({category, heading, indent, bow_class}));
}

void PrintScoreList(Fileblock* fileblock, Printer& printer, const ScoreListChoice& choice) {
  PrintList(fileblock, printer, participant::ScoreListMaker(choice));
}

void PrintScoreSheet(Fileblock* fileblock, Printer& printer) {
  PrintList(fileblock, printer, participant::ScoreSheetMaker());
}

void PrintNonMemberLabels(Fileblock* fileblock, Printer& printer) {
  PrintList(fileblock, printer, participant::NonMemberLabelsMaker());
}

void PrintMemberLabels(Fileblock* fileblock, Printer& printer) {
  PrintList(fileblock, printer, participant::MemberLabelsMaker());
}

// ---- The results page ----

std::string ResultsWrittenNotice(std::string_view path) {
  // " " + notice + ". Press any key..." must fit the 80 columns of the message line.
  constexpr std::size_t kRoom = 80 - 1 - std::string_view(". Press any key...").size();
  const std::string shown = text::Utf8ToScreen(path);
  const std::size_t room = kRoom - kResultsWritten.size();
  if (shown.size() <= room) return std::string(kResultsWritten) + shown;
  return std::string(kResultsWritten) + "..." + shown.substr(shown.size() - (room - 3));
}

void WriteResultsPage(Fileblock* fileblock, const std::string& path) {
  AppState& state = State();
  RecordRef ref = 0;
  std::string key;
  bool ok = false;
  if (!StartWalk(fileblock, kResultsTitle, participant::kKeyLastName, ref, key, ok)) return;
  ShowNotice("Writing the results page", false, false);

  std::vector<participant::ParticipantRecord> records;
  while (IsamSuccess && ok) {
    records.push_back(state.current_record);
    ok = NextRecordInOrder(fileblock, participant::kKeyLastName, ref, key, state.current_record);
    if (state.lock_retry) return;  // the operator gave up: no page, no message
  }
  if (ok && !IsamSuccess) {
    ShowIsamError(IsamError);
    return;
  }

  // As the header line takes the name: a club.conf that cannot give one was told at
  // the start. The shoot's title and date where they are set.
  const participant::ResultsHeading heading = participant::ReadResultsHeading();
  // Put in place whole, or written through a link or into a device (output_file.h).
  participant::OutputFile page(path, path);
  if (page.Open()) participant::WriteResultsHtml(page.stream(), participant::RankResults(records), heading);
  if (!page.Commit()) {
    ShowNotice(std::string(kResultsNotWritten) + page.reason(), true, true);
    return;
  }
  std::error_code error;
  const std::filesystem::path where = std::filesystem::absolute(path, error);
  ShowNotice(ResultsWrittenNotice(error ? path : where.string()), true, false);
}

// ---- The print menu ----

namespace {

// What F1 tells in each menu.
constexpr std::string_view kMainMenuHelp[] = {
    "C  cadets' scores (class Limited)",
    "L  a menu of the ladies' lists",
    "J  a menu of the juniors' lists",
    "M  a menu of the men's lists",
    "A  a menu of the mailing labels and the score sheet",
    "E  back to the list",
    "R  the results page, results.html in the club's folder",
    "",
    "The lists go to the file PRN, highest total first. Their",
    "numbers count the lines printed, so equal totals get",
    "numbers of their own: the results page gives the places.",
};
constexpr std::string_view kLadiesMenuHelp[] = {
    "L  ladies' Limited scores",
    "U  ladies' Unlimited scores",
    "A  back to the list",
};
constexpr std::string_view kJuniorsMenuHelp[] = {
    "L  juniors' Limited scores",
    "U  juniors' Unlimited scores",
    "B  juniors' Barebow scores",
    "A  back to the list",
};
constexpr std::string_view kMensMenuHelp[] = {
    "L  men's Limited scores",
    "U  men's Unlimited scores",
    "B  men's Barebow scores",
    "H  men's Bowhunter Unlimited scores",
    "A  back to the list",
};
constexpr std::string_view kMailingMenuHelp[] = {
    "A  All: mailing labels of the non-members, by name",
    "   (Home Club other than BRAMBLEWOOD FLETCHERS)",
    "C  Club: mailing labels of the members, by name",
    "   (Home Club exactly BRAMBLEWOOD FLETCHERS)",
    "S  Saa: the score sheet, a block of scores for",
    "   everyone with a total, highest total first",
    "E  back to the list",
};

}  // namespace

void PrintMenu(Fileblock* fileblock, Printer& printer) {
  // The letters chosen, as participant::ListForLetters names the lists. Esc and the
  // right button leave each menu as its E)xit or A)bort does.
  const auto ask = [](std::string_view prompt, std::string_view letters, char leave,
                      std::span<const std::string_view> help) {
    return static_cast<char>(AskMenu(Menu{prompt, letters, static_cast<std::uint8_t>(leave), help}));
  };
  std::string letters(1, ask(kPrintMenuPrompt, "CLJMAER", 'E', kMainMenuHelp));
  switch (letters[0]) {
    case 'L': letters += ask(kLadiesMenuPrompt, "LUA", 'A', kLadiesMenuHelp); break;
    case 'J': letters += ask(kJuniorsMenuPrompt, "LUBA", 'A', kJuniorsMenuHelp); break;
    case 'M': letters += ask(kMensMenuPrompt, "LUBHA", 'A', kMensMenuHelp); break;
    case 'A': letters += ask(kMailingMenuPrompt, "ACSE", 'E', kMailingMenuHelp); break;
    case 'R': WriteResultsPage(fileblock); return;
    default: break;
  }
  // A)bort and E)xit name no list.
  if (auto list = participant::ListForLetters(letters)) PrintList(fileblock, printer, std::move(*list));
}

}  // namespace app
