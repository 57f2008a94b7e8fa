// Printing: the printer, the list frame, the score lists, the score sheet, the mailing
// labels, the results page and the print menu.
#include "app/printing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
#include "console/console.h"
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

namespace {

// The participants the page ranks, as few bytes each as the ranking and the rows need: the
// table, the total, the place in Last Name order and the record to read the row from.
struct PageEntry {
  std::uint8_t table;  // category * 4 + class
  std::int16_t total;
  std::uint32_t order;  // in Last Name order
  RecordRef ref;
};

constexpr std::uint32_t kProgressEvery = 4096;

// How far the page is, on the message line: nothing waits for input meanwhile, so the
// line is sent to the terminal here.
void ShowPageProgress(const std::string& text) {
  ShowMessageLine(text);
  console::UpdateScreen();
}

// The ranked tables from the page entries, each row read from the fileblock as the page
// writer takes it. A record that is no longer what it was when it was ranked (another
// station changed it meanwhile) stops the page: changed is set.
class FileblockResults : public participant::ResultsSource {
 public:
  FileblockResults(Fileblock* fileblock, std::vector<PageEntry>& entries) : fileblock_(fileblock), entries_(entries) {
    // By table, highest total first, then in Last Name order: as RankResults ranks.
    std::sort(entries_.begin(), entries_.end(), [](const PageEntry& a, const PageEntry& b) {
      if (a.table != b.table) return a.table < b.table;
      if (a.total != b.total) return a.total > b.total;
      return a.order < b.order;
    });
    for (std::size_t i = 0; i < entries_.size();) {
      participant::TableSummary table;
      table.category = static_cast<std::uint8_t>(entries_[i].table / participant::kClassCount);
      table.bow_class = static_cast<std::uint8_t>(entries_[i].table % participant::kClassCount);
      const std::size_t first = i;
      for (; i < entries_.size() && entries_[i].table == entries_[first].table; ++i) {
        ++table.count;
        if (table.totals.empty() || table.totals.back().first != entries_[i].total) {
          table.totals.push_back({entries_[i].total, 0});
        }
        ++table.totals.back().second;
      }
      starts_.push_back(first);
      summaries_.push_back(std::move(table));
    }
    starts_.push_back(entries_.size());
  }

  // Reads the medal places of every table (the picture names them); false on a failure.
  bool ReadLeaders() {
    for (std::size_t t = 0; t < summaries_.size(); ++t) {
      bool ok = true;
      Walk(t, [&](const participant::ResultEntry& entry) {
        if (entry.place > 3) return false;
        summaries_[t].leaders.push_back(entry);
        return ok;
      }, ok);
      if (!ok) return false;
    }
    return true;
  }

  const std::vector<participant::TableSummary>& Tables() const override { return summaries_; }

  bool Entries(std::size_t i, const std::function<void(const participant::ResultEntry&)>& row) override {
    bool ok = true;
    Walk(i, [&](const participant::ResultEntry& entry) {
      row(entry);
      if (++written_ % kProgressEvery == 0) {
        ShowPageProgress("Writing the results page: " + std::to_string(written_) + " of " +
                         std::to_string(entries_.size()) + " participants");
      }
      return true;
    }, ok);
    return ok;
  }

  bool changed() const { return changed_; }

 private:
  // Gives table t's entries with their places and records, while give says go on; ok
  // false when a record could not be read or is no longer as it was ranked.
  void Walk(std::size_t t, const std::function<bool(const participant::ResultEntry&)>& give, bool& ok) {
    participant::ResultEntry entry;
    for (std::size_t i = starts_[t]; i < starts_[t + 1]; ++i) {
      const PageEntry& e = entries_[i];
      // A place is one more than the number of totals above it: 1, 2, 2, 4.
      if (i == starts_[t] || e.total != entries_[i - 1].total) entry.place = static_cast<int>(i - starts_[t]) + 1;
      if (!Retrying([&] { RecordRead(fileblock_, e.ref, entry.record.Bytes()); }) || !IsamSuccess) {
        ok = false;
        return;
      }
      const participant::ParticipantRecord& r = entry.record;
      if (r.Status() != 0 || r.TotalScore() != e.total ||
          r.Category() * participant::kClassCount + r.Class() != e.table) {
        changed_ = true;
        ok = false;
        return;
      }
      if (!give(entry)) return;
    }
  }

  Fileblock* fileblock_;
  std::vector<PageEntry>& entries_;
  std::vector<std::size_t> starts_;
  std::vector<participant::TableSummary> summaries_;
  std::uint32_t written_ = 0;
  bool changed_ = false;
};

// Puts the written page in place and tells the operator where it is, or why it is not.
void FinishResultsPage(participant::OutputFile& page, const std::string& path) {
  if (!page.Commit()) {
    ShowNotice(std::string(kResultsNotWritten) + page.reason(), true, true);
    return;
  }
  std::error_code error;
  const std::filesystem::path where = std::filesystem::absolute(path, error);
  ShowNotice(ResultsWrittenNotice(error ? path : where.string()), true, false);
}

// The page from the records themselves, all held: for an index whose order is not its
// keys' (damaged), and when other stations keep changing what is being written.
void WriteHeldResultsPage(Fileblock* fileblock, const std::string& path) {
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
  const participant::ResultsHeading heading = participant::ReadResultsHeading();
  participant::OutputFile page(path, path);
  if (page.Open()) participant::WriteResultsHtml(page.stream(), participant::RankResults(records), heading);
  FinishResultsPage(page, path);
}

}  // namespace

void WriteResultsPage(Fileblock* fileblock, const std::string& path) {
  AppState& state = State();
  for (int attempt = 0;; ++attempt) {
    if (attempt == 3) {
      WriteHeldResultsPage(fileblock, path);
      return;
    }
    RecordRef ref = 0;
    std::string key;
    bool ok = false;
    if (!StartWalk(fileblock, kResultsTitle, participant::kKeyLastName, ref, key, ok)) return;
    ShowNotice("Writing the results page", false, false);
    int32_t count = 0;
    Retrying([&] { count = RecordCount(fileblock); });

    // The participants in Last Name order, a few bytes each: the rows are read again as
    // the page is written, so that no more than those bytes are held however many there
    // are. The Last Name index's order is the order of the names' keys, which the
    // ranking takes within a total: when a record's key breaks it (a damaged index), the
    // page is ranked from the records themselves, as the lists are.
    std::vector<PageEntry> entries;
    bool in_key_order = true;
    std::string previous_key;
    std::uint32_t read = 0;
    while (IsamSuccess && ok) {
      const participant::ParticipantRecord& r = state.current_record;
      const std::string name_key = participant::ParticipantKey(r, participant::kKeyLastName);
      if (read > 0 && name_key <= previous_key) in_key_order = false;
      previous_key = name_key;
      if (in_key_order && r.TotalScore() > 0 && r.Category() < participant::kCategoryCount &&
          r.Class() < participant::kClassCount) {
        entries.push_back({static_cast<std::uint8_t>(r.Category() * participant::kClassCount + r.Class()),
                           static_cast<std::int16_t>(r.TotalScore()), read, ref});
      }
      if (++read % kProgressEvery == 0) {
        ShowPageProgress("Reading the participants for the results page: " + std::to_string(read) + " of " +
                         std::to_string(count));
      }
      if (!in_key_order) break;
      ok = NextRecordInOrder(fileblock, participant::kKeyLastName, ref, key, state.current_record);
      if (state.lock_retry) return;  // the operator gave up: no page, no message
    }
    if (ok && !IsamSuccess) {
      ShowIsamError(IsamError);
      return;
    }
    if (!in_key_order) {
      WriteHeldResultsPage(fileblock, path);
      return;
    }

    // As the header line takes the name: a club.conf that cannot give one was told at
    // the start. The shoot's title and date where they are set.
    const participant::ResultsHeading heading = participant::ReadResultsHeading();
    FileblockResults results(fileblock, entries);
    // Put in place whole, or written through a link or into a device (output_file.h).
    participant::OutputFile page(path, path);
    const bool whole = page.Open() && results.ReadLeaders() &&
                       participant::WriteResultsHtml(page.stream(), results, heading);
    if (results.changed()) continue;  // another station changed a participant: again
    if (state.lock_retry) return;
    if (!whole && page.message().empty()) {
      ShowIsamError(IsamError);
      return;
    }
    FinishResultsPage(page, path);
    return;
  }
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
