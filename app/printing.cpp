// Printing: the printer, the list frame, the score lists, the score sheet, the mailing
// labels and the print menu.
#include "app/printing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "app/dialogue.h"
#include "text/text_fit.h"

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

namespace {

// The left margin of the score sheet's blocks and of the labels.
constexpr std::string_view kMargin = "   ";

// Prints one block of a paged list (a score sheet block, a label), the blocks' count
// already including it; after every per_page-th block the page gap of empty lines.
void PrintBlock(Printer& printer, const std::vector<std::string>& lines, int blocks, int per_page, int gap) {
  for (const std::string& line : lines) printer.WriteLine(line);
  if (blocks % per_page == 0) {
    for (int i = 0; i < gap; ++i) printer.WriteLine("");
  }
}

}  // namespace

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

// ---- Score lists ----

std::string ScoreListLine(int rank, std::string_view first_name, std::string_view last_name,
                          const std::array<int, 4>& scores, int total) {
  std::string line = rank <= 9 ? " " : "";
  line += text::NumberText(rank);
  line += ". ";
  line += first_name;
  line += BlankRun(16 - static_cast<int>(first_name.size()));
  line += last_name;
  line += BlankRun(15 - static_cast<int>(last_name.size()));
  for (std::size_t i = 0; i < scores.size(); ++i) {
    line += ScoreText(scores[i]);
    line += i + 1 < scores.size() ? " " : "      ";
  }
  line += text::NumberText(total);
  return line;
}

void PrintScoreList(Fileblock* fileblock, Printer& printer, std::string_view category,
                    std::string_view heading, int indent, std::string_view bow_class) {
  PrintedList list;
  list.key_number = participant::kKeyTotalScore;
  list.heading = {
      BlankRun(indent) + std::string(heading), "", "", std::string(kScoreColumns), "", ""};
  int rank = 1;
  list.print_record = [&](const participant::ParticipantRecord& record) {
    if (participant::CategoryName(record.Category()) != category || participant::ClassName(record.Class()) != bow_class ||
        record.TotalScore() == 0) {
      return true;  // not in this list, and no printer test
    }
    printer.WriteLine(ScoreListLine(
        rank, record.FirstName(), record.LastName(),
        {record.Score(1), record.Score(2), record.Score(3), record.Score(4)}, record.TotalScore()));
    ++rank;
    return PrinterTest(printer);
  };
  PrintList(fileblock, printer, list);
}

void PrintScoreList(Fileblock* fileblock, Printer& printer, const ScoreListChoice& choice) {
  PrintScoreList(fileblock, printer, choice.category, choice.heading, choice.indent,
                 choice.bow_class);
}

// ---- Score sheet ----

std::vector<std::string> ScoreSheetBlock(const participant::ParticipantRecord& record) {
  const std::string m(kMargin);
  std::string scores = m;
  for (int round = 1; round <= 4; ++round) {
    scores += text::NumberText(record.Score(round));
    scores += round < 4 ? "        " : "    ";
  }
  scores += text::NumberText(record.TotalScore());
  return {
      m + record.LastName() + "       " + record.FirstName(),
      m + record.HomeClub(),
      m + std::string(participant::CategoryName(record.Category())) + "   " +
          std::string(participant::ClassName(record.Class())),
      m + std::string(kScoreSheetColumns),
      scores,
      "",
      "",
  };
}

void PrintScoreSheet(Fileblock* fileblock, Printer& printer) {
  PrintedList list;
  list.key_number = participant::kKeyTotalScore;
  list.heading = {"", ""};
  int blocks = 0;
  list.print_record = [&](const participant::ParticipantRecord& record) {
    if (record.TotalScore() != 0) {
      PrintBlock(printer, ScoreSheetBlock(record), ++blocks, kBlocksPerPage, kBlockPageGap);
    }
    return PrinterTest(printer);
  };
  PrintList(fileblock, printer, list);
}

// ---- Mailing labels ----

namespace {

std::vector<std::string> Label(const participant::ParticipantRecord& record, const std::string& name_line) {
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
                 const std::function<bool(const participant::ParticipantRecord&)>& wanted,
                 const std::function<std::vector<std::string>(const participant::ParticipantRecord&)>& label,
                 bool test_every_record) {
  PrintedList list;
  list.key_number = participant::kKeyLastName;
  list.heading = {"", ""};
  int labels = 0;
  list.print_record = [&](const participant::ParticipantRecord& record) {
    if (!wanted(record)) return test_every_record ? PrinterTest(printer) : true;
    PrintBlock(printer, label(record), ++labels, kLabelsPerPage, kLabelPageGap);
    return PrinterTest(printer);
  };
  PrintList(fileblock, printer, list);
}

}  // namespace

bool IsClubMember(const participant::ParticipantRecord& record) { return record.HomeClub() == kClubName; }

std::vector<std::string> MemberLabel(const participant::ParticipantRecord& record) {
  return Label(record, record.LastName() + "       " + record.FirstName());
}

std::vector<std::string> NonMemberLabel(const participant::ParticipantRecord& record) {
  const std::string last = record.LastName();
  return Label(record, last + BlankRun(15 - static_cast<int>(last.size())) + record.FirstName());
}

void PrintNonMemberLabels(Fileblock* fileblock, Printer& printer) {
  PrintLabels(
      fileblock, printer, [](const participant::ParticipantRecord& r) { return !IsClubMember(r); },
      NonMemberLabel, true);
}

void PrintMemberLabels(Fileblock* fileblock, Printer& printer) {
  PrintLabels(fileblock, printer, IsClubMember, MemberLabel, false);
}

// ---- The print menu ----

namespace {

// Indexes into kScoreLists.
enum ScoreListIndex : int {
  kCadets,
  kLadiesLimited,
  kLadiesUnlimited,
  kJuniorsLimited,
  kJuniorsUnlimited,
  kJuniorsBarebow,
  kMenLimited,
  kMenUnlimited,
  kMenBarebow,
  kMenBowhunter,
};

void Print(Fileblock* fileblock, Printer& printer, int list) {
  PrintScoreList(fileblock, printer, kScoreLists[static_cast<std::size_t>(list)]);
}

}  // namespace

void PrintMenu(Fileblock* fileblock, Printer& printer) {
  switch (AskChar("CLJMAE", kPrintMenuPrompt)) {
    case 'C': Print(fileblock, printer, kCadets); break;
    case 'L':
      switch (AskChar("LUA", kLadiesMenuPrompt)) {
        case 'L': Print(fileblock, printer, kLadiesLimited); break;
        case 'U': Print(fileblock, printer, kLadiesUnlimited); break;
        default: break;
      }
      break;
    case 'J':
      switch (AskChar("LUBA", kJuniorsMenuPrompt)) {
        case 'L': Print(fileblock, printer, kJuniorsLimited); break;
        case 'U': Print(fileblock, printer, kJuniorsUnlimited); break;
        case 'B': Print(fileblock, printer, kJuniorsBarebow); break;
        default: break;
      }
      break;
    case 'M':
      switch (AskChar("LUBHA", kMensMenuPrompt)) {
        case 'L': Print(fileblock, printer, kMenLimited); break;
        case 'U': Print(fileblock, printer, kMenUnlimited); break;
        case 'B': Print(fileblock, printer, kMenBarebow); break;
        case 'H': Print(fileblock, printer, kMenBowhunter); break;
        default: break;
      }
      break;
    case 'A':
      switch (AskChar("ACSE", kMailingMenuPrompt)) {
        case 'A': PrintNonMemberLabels(fileblock, printer); break;
        case 'C': PrintMemberLabels(fileblock, printer); break;
        case 'S': PrintScoreSheet(fileblock, printer); break;
        default: break;
      }
      break;
    default: break;
  }
}

}  // namespace app
