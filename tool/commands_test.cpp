#include "tool/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>

#include <map>
#include <regex>

#include "participant/club_lock.h"
#include "participant/participant.h"
#include "testing/fault_files.h"
#include "tool/stop_signals.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::CsvRows;
using testing::ExpectedExport;
using testing::ToolDirectory;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The record slots of a data file (slot 0 is its header), in byte order.
std::vector<std::string> SortedRecords(const std::string& data_file) {
  std::vector<std::string> records;
  for (std::size_t at = participant::kParticipantSize; at + participant::kParticipantSize <= data_file.size();
       at += participant::kParticipantSize) {
    records.push_back(data_file.substr(at, participant::kParticipantSize));
  }
  std::sort(records.begin(), records.end());
  return records;
}

// A row of the sample files' 16 columns with the given cells set.
std::string Row(const std::map<int, std::string>& cells) {
  std::vector<std::string> fields(16);
  for (const auto& [at, cell] : cells) fields[at] = cell;
  std::ostringstream out;
  WriteCsvRecord(out, fields);
  return out.str();
}

TEST(ToolCommands, ImportedParticipantsCheckCleanAndExportAsTheNormalisedInput) {
  ToolDirectory dir;
  constexpr std::uint32_t kCount = 3000;
  dir.Write("in.csv", SampleParticipantFile(0, kCount));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  const auto imported = dir.Run({"import", "in.csv"});
  EXPECT_EQ(imported.code, kExitOk) << imported.err;
  EXPECT_EQ(imported.out, "import in.csv: 3000 added, 0 refused\n");
  const auto checked = dir.Run({"check"});
  EXPECT_EQ(checked.code, kExitOk) << checked.out;
  EXPECT_EQ(checked.out, "check: clean\n");

  ASSERT_EQ(dir.Run({"export", "out.csv"}).code, kExitOk);
  EXPECT_EQ(testing::FirstDifference(CsvRows(dir.Read("out.csv")), ExpectedExport(0, kCount)), "");

  // Export, then import into a new fileblock: the same records, byte for byte.
  ToolDirectory again;
  again.Write("in.csv", dir.Read("out.csv"));
  ASSERT_EQ(again.Run({"create"}).code, kExitOk);
  EXPECT_EQ(again.Run({"import", "in.csv"}).code, kExitOk);
  EXPECT_EQ(SortedRecords(again.Read("Arch.DAT")), SortedRecords(dir.Read("Arch.DAT")));
  ASSERT_EQ(again.Run({"export", "out.csv"}).code, kExitOk);
  EXPECT_EQ(again.Read("out.csv"), dir.Read("out.csv"));
}

TEST(ToolCommands, ExportOrdersFollowTheirIndexes) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, 300));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  const auto by_total = CsvRows(dir.Run({"export", "--order", "total"}).out);
  ASSERT_EQ(by_total.size(), 301u);
  for (std::size_t i = 2; i < by_total.size(); ++i) {
    EXPECT_GE(std::stoi(by_total[i - 1][16]), std::stoi(by_total[i][16])) << "highest total first";
  }
  const auto by_city = CsvRows(dir.Run({"export", "--order", "city"}).out);
  for (std::size_t i = 2; i < by_city.size(); ++i) {
    std::string error;
    EXPECT_LE(text::Utf8ToInterchange(by_city[i - 1][3], error), text::Utf8ToInterchange(by_city[i][3], error));
  }
}

TEST(ToolCommands, ImportIntoAFilledFileblockRefusesTakenNamesAndBadRowsByLine) {
  ToolDirectory dir;
  dir.Write("first.csv", SampleParticipantFile(0, 100));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "first.csv"}).code, kExitOk);

  // Participants 90..109: the first ten are taken. Then rows the form would refuse.
  std::string file = SampleParticipantFile(90, 20);
  file += Row({{0, "Smith"}, {1, "John"}, {12, "501"}});  // line 22
  file += Row({{0, "O'Hara"}, {1, "Kim"}});                // line 23
  file += "\"Smith,Ann,,,,,,,,,,,,,,\r\n";                 // line 24: a quote left open
  dir.Write("second.csv", file);
  const auto run = dir.Run({"import", "second.csv"});
  EXPECT_EQ(run.code, kExitFindings);
  EXPECT_EQ(run.out, "import second.csv: 10 added, 13 refused\n");
  for (int line = 2; line <= 11; ++line) {
    EXPECT_NE(run.err.find("line " + std::to_string(line) + ", columns last_name and first_name: "),
              std::string::npos) << run.err;
  }
  EXPECT_EQ(Count(run.err, "The name already exists."), 10);
  EXPECT_NE(run.err.find("line 22, column score1: \"501\": Number is out of range."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("line 23, column last_name: \"O'Hara\": \"'\" cannot stand at position 2"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("line 24: a quoted field is still open at the end of the file"), std::string::npos);

  // The same name typed in other case is the same name.
  const auto p0 = MakeSampleParticipant(0).typed;
  std::string again = "last_name,first_name\n";
  again += p0[0] + "," + p0[1] + "\n";                      // as first typed
  for (char& c : again) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  dir.Write("third.csv", again);
  const auto third = dir.Run({"import", "third.csv"});
  EXPECT_EQ(third.code, kExitFindings);
  EXPECT_NE(third.err.find("line 2, columns last_name and first_name:"), std::string::npos) << third.err;
  EXPECT_EQ(dir.Run({"check"}).code, kExitOk);
}

// Outside Save mode import is one bulk load; it must store exactly what adding the rows
// one by one (as --save-mode does) stores: the same rows refused with the same words, the
// same data file byte for byte, the same entries. Into an empty fileblock (indexes built
// from the keys), with a few rows into a filled one (added one at a time) and with many
// (indexes built again).
TEST(ToolCommands, ImportOutsideSaveModeStoresWhatRowByRowImportStores) {
  std::string first = SampleParticipantFile(0, 150);
  first += Row({{0, "Smith"}, {1, "John"}, {12, "501"}});  // refused: a score
  first += SampleParticipantFile(5, 3).substr(SampleParticipantFile(5, 0).size());  // names taken
  const std::string few = SampleParticipantFile(145, 15);    // 5 taken, 10 new: one at a time
  const std::string many = SampleParticipantFile(100, 230);  // 60 taken, 170 new: built again
  ToolDirectory bulk, by_row;
  for (const ToolDirectory* dir : {&bulk, &by_row}) {
    ASSERT_EQ(dir->Run({"create"}).code, kExitOk);
    dir->Write("first.csv", first);
    dir->Write("few.csv", few);
    dir->Write("many.csv", many);
  }
  for (const char* file : {"first.csv", "few.csv", "many.csv"}) {
    SCOPED_TRACE(file);
    const auto a = bulk.Run({"import", file});
    const auto b = by_row.Run({"import", file, "--save-mode"});
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
    EXPECT_TRUE(bulk.Read("Arch.DAT") == by_row.Read("Arch.DAT")) << "the data files differ";
    EXPECT_EQ(bulk.Run({"check"}).out, "check: clean\n");
    for (const char* order : {"name", "total", "city", "class", "club"}) {
      EXPECT_EQ(bulk.Run({"export", "--order", order}).out, by_row.Run({"export", "--order", order}).out) << order;
    }
  }
}

// The threads change nothing a user sees: on one thread (rows read as they are taken,
// the sorts one after the other) and on several (rows read ahead, sorts side by side)
// import and remove give the same words, the same summary and the same files byte for
// byte, refusals, empty rows and repeated names among the rows; in Save mode too.
TEST(ToolCommands, OneThreadOrSeveralGiveTheSameWordsAndTheSameFiles) {
  std::string in = SampleParticipantFile(0, 3000);
  in += Row({{0, "Smith"}, {1, "John"}, {12, "501"}});            // refused: a score
  in += "\n" + Row({});                                           // empty
  in += SampleParticipantFile(7, 2).substr(SampleParticipantFile(7, 0).size());  // names taken
  std::string gone = "last_name,first_name\n";
  for (std::uint32_t i = 0; i < 3000; i += 3) {
    const auto p = MakeSampleParticipant(i).typed;
    gone += CsvField(p[0]) + "," + CsvField(p[1]) + "\n";
  }
  gone += "Nobody,Atall\n";
  for (const bool save_mode : {false, true}) {
    SCOPED_TRACE(save_mode ? "Save mode" : "one load");
    ToolDirectory one, several;
    for (const ToolDirectory* dir : {&one, &several}) {
      ASSERT_EQ(dir->Run({"create"}).code, kExitOk);
      dir->Write("in.csv", in);
      dir->Write("gone.csv", gone);
    }
    for (const char* command : {"import", "remove"}) {
      std::vector<std::string> args = {command, std::string(command) == "import" ? "in.csv" : "gone.csv"};
      if (save_mode) args.push_back("--save-mode");
      std::vector<std::string> alone = args;
      alone.insert(alone.end(), {"--threads", "1"});
      args.insert(args.end(), {"--threads", "4"});
      const auto a = one.Run(alone);
      const auto b = several.Run(args);
      EXPECT_EQ(a.code, b.code) << command;
      EXPECT_EQ(a.out, b.out) << command;
      EXPECT_EQ(a.err, b.err) << command;
      EXPECT_TRUE(one.Read("Arch.DAT") == several.Read("Arch.DAT")) << command << ": the data files differ";
      EXPECT_TRUE(one.Read("Arch.IX") == several.Read("Arch.IX")) << command << ": the index files differ";
    }
  }
}

// A store failure in the load stops the import at its row and leaves the fileblock for
// the rebuild, which keeps every row stored: the rows counted added are those, the first
// row not stored is named, and the promise of the message holds. The rows taken since
// the last write of records (5,825 of them) were counted added before.
TEST(ToolCommands, AFailedBulkImportLeavesTheFileblockForTheRebuild) {
  ToolDirectory dir;
  store::ScopedFaultFiles files;
  dir.Write("in.csv", SampleParticipantFile(0, 12000));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  files->FailWrite(3, store::Fault::kIoError);  // the UpdateFlag, the first 1 MiB of records, the second
  const auto run = dir.Run({"import", "in.csv"});
  files->ClearFaults();
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_EQ(run.out, "import in.csv: 5826 added, 5826 refused\n");
  EXPECT_EQ(run.err,
            "line 11653: storing the record (BulkLoadRecord) failed on Arch.DAT: IsamError 10140 (operating-system "
            "error). The fileblock is left marked unclean; 'archery-tool rebuild' recovers the 5826 rows of this "
            "import that reached the data file. The rows from line 5828 on did not: after the rebuild, importing the "
            "file again with --skip-existing adds them. Stopped here; the rows after it were not read.\n");
  EXPECT_EQ(dir.Run({"check"}).code, kExitFailed) << "the fileblock is refused until rebuilt";
  ASSERT_EQ(dir.Run({"rebuild"}).code, kExitOk);
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  const auto exported = CsvRows(dir.Run({"export"}).out);
  EXPECT_EQ(testing::FirstDifference(exported, ExpectedExport(0, 5826)), "") << "the first 1 MiB of records";
  // Going on as the message says gives every row once.
  const auto again = dir.Run({"import", "in.csv", "--skip-existing"});
  EXPECT_EQ(again.out, "import in.csv: 6174 added, 5826 already in the fileblock, 0 refused\n");
  EXPECT_EQ(testing::FirstDifference(CsvRows(dir.Run({"export"}).out), ExpectedExport(0, 12000)), "");
}

// A disk that fills up part-way through an import (the 40 MB file system, here
// a disk of the fault layer that takes so many bytes): the rows the summary counts added
// are exactly the participants a rebuild then finds, wherever the room ended, and the
// import the message advises afterwards brings every row in once.
TEST(ToolCommands, AnImportCutByAFullDiskCountsWhatTheRebuildFinds) {
  constexpr std::uint32_t kRows = 12000;
  const std::uint64_t data_bytes = (kRows + 1ull) * participant::kParticipantSize;
  const struct {
    const char* what;
    std::uint64_t room;
    const char* failure;
  } cases[] = {
      {"in the first write of records", 500 << 10, "storing the record (BulkLoadRecord) failed on Arch.DAT"},
      {"in a later one", (1536 << 10) + 100, "storing the record (BulkLoadRecord) failed on Arch.DAT"},
      {"in the last one, at the end of the rows", data_bytes - 1000, "finishing the load (BulkLoadFinish) failed on Arch.DAT"},
      {"in the indexes", data_bytes + (100 << 10), "finishing the load (BulkLoadFinish) failed on Arch.IX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolDirectory dir;
    store::ScopedFaultFiles files;
    dir.Write("in.csv", SampleParticipantFile(0, kRows));
    ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
    std::uint64_t used = 0;
    for (const std::string& name : files->Names()) used += files->Contents(name).size();
    files->LimitSpace(used + c.room);
    const auto run = dir.Run({"import", "in.csv"});
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_NE(run.err.find(c.failure), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("once there is room on the disk, 'archery-tool rebuild' recovers "), std::string::npos)
        << run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("^import in.csv: (\\d+) added, \\d+ refused\n$"))) << run.out;
    const int added = std::stoi(m[1]);
    files->LimitSpace(UINT64_MAX);
    EXPECT_EQ(dir.Run({"rebuild"}).out, "rebuild: " + std::to_string(added) + " participants\n");
    const auto again = dir.Run({"import", "in.csv", "--skip-existing"});
    EXPECT_EQ(again.out, "import in.csv: " + std::to_string(kRows - added) + " added, " + std::to_string(added) +
                             " already in the fileblock, 0 refused\n");
    EXPECT_EQ(testing::FirstDifference(CsvRows(dir.Run({"export"}).out), ExpectedExport(0, kRows)), "");
  }
}

TEST(ToolCommands, RemoveDeletesTheNamedHalfAndLeavesACleanFileblock) {
  ToolDirectory dir;
  constexpr std::uint32_t kCount = 2000;
  dir.Write("in.csv", SampleParticipantFile(0, kCount));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);

  // Every second participant, named in the typed spelling; plus one nobody has.
  std::string names = "First_Name,Last_Name\n";
  for (std::uint32_t i = 0; i < kCount; i += 2) {
    const auto p = MakeSampleParticipant(i).typed;
    names += CsvField(p[1]) + "," + CsvField(p[0]) + "\n";
  }
  names += "Nobody,Atall\n";
  dir.Write("gone.csv", names);
  const auto removed = dir.Run({"remove", "gone.csv"});
  EXPECT_EQ(removed.code, kExitFindings) << removed.err;
  EXPECT_EQ(removed.out, "remove gone.csv: 1000 removed, 1 refused\n");
  EXPECT_NE(removed.err.find("line 1002: no participant ATALL, NOBODY in the fileblock"), std::string::npos)
      << removed.err;
  const auto checked = dir.Run({"check"});
  EXPECT_EQ(checked.code, kExitOk) << checked.out;

  auto expected = ExpectedExport(0, 0);
  std::vector<std::vector<std::string>> rest;
  for (std::uint32_t i = 1; i < kCount; i += 2) rest.push_back(MakeSampleParticipant(i).exported);
  std::sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) {
    return testing::NameOrder(a) < testing::NameOrder(b);
  });
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(testing::FirstDifference(CsvRows(dir.Run({"export"}).out), expected), "");
  const auto stats = dir.Run({"stats"});
  EXPECT_NE(stats.out.find("participants 1000, deleted slots 1000, slots 2000"), std::string::npos) << stats.out;
}

// Import and remove share their row loop: a store failure stops either at its row,
// which counts as refused in the summary, and the exit code says the command failed.
TEST(ToolCommands, AStoreFailureStopsTheCommandAtItsRowWhichCountsAsRefused) {
  ToolDirectory dir;
  store::ScopedFaultFiles files;  // the fileblock in memory, so that a read can fail
  dir.Write("in.csv", SampleParticipantFile(0, 3));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  std::string names = "last_name,first_name\n";
  for (std::uint32_t i = 0; i < 3; ++i) {
    const auto p = MakeSampleParticipant(i).typed;
    names += CsvField(p[0]) + "," + CsvField(p[1]) + "\n";
  }
  dir.Write("gone.csv", names);
  // Reads are failed one later each time, until one fails where the first row is looked
  // up (the earlier ones fail the open, before any row).
  bool stopped_at_row = false;
  for (int n = 1; n <= 20 && !stopped_at_row; ++n) {
    files->FailRead(n, store::Fault::kIoError);
    const auto run = dir.Run({"remove", "gone.csv"});
    files->ClearFaults();
    if (run.err.find("line 2: IndexFind on index 1 failed") == std::string::npos) continue;
    stopped_at_row = true;
    EXPECT_EQ(run.code, kExitFailed) << run.err;
    EXPECT_EQ(run.out, "remove gone.csv: 0 removed, 1 refused\n");
    EXPECT_NE(run.err.find("Stopped here; the rows after it were not read."), std::string::npos) << run.err;
  }
  EXPECT_TRUE(stopped_at_row) << "no failed read reached the lookup of the first row";
  EXPECT_EQ(dir.Run({"remove", "gone.csv"}).out, "remove gone.csv: 3 removed, 0 refused\n");
}

// A Save-mode import writes its rows in batches of 500, four commits each; when a
// batch cannot be written it is undone whole, the batches before it stand, and the
// summary counts its rows as refused.
TEST(ToolCommands, SaveModeImportWritesBatchesWholeAndAFailedOneLosesOnlyItsRows) {
  ToolDirectory dir;
  store::ScopedFaultFiles files;  // the fileblock in memory, so that a commit can fail
  dir.Write("in.csv", SampleParticipantFile(0, 1200));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  files->ResetCounters();
  ASSERT_EQ(dir.Run({"import", "in.csv", "--save-mode"}).out, "import in.csv: 1200 added, 0 refused\n");
  const uint64_t commits = files->commits();
  EXPECT_LE(commits, 3u * 4 + 1) << "three batches, and the journal made at the open";

  ASSERT_EQ(dir.Run({"create", "--force"}).code, kExitOk);
  files->ResetCounters();
  // The second batch's second commit: its index file.
  files->FailCommit(static_cast<int>(commits) - 6, store::Fault::kIoError);
  const auto failed = dir.Run({"import", "in.csv", "--save-mode"});
  files->ClearFaults();
  EXPECT_EQ(failed.code, kExitFailed);
  EXPECT_EQ(failed.out, "import in.csv: 500 added, 500 refused\n");
  EXPECT_NE(failed.err.find("lines 502 to 1001: writing their batch failed: IsamError 10005"), std::string::npos)
      << failed.err;
  EXPECT_NE(failed.err.find("its 500 rows were undone, every row before line 502 stands. Stopped here"),
            std::string::npos) << failed.err;
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  EXPECT_EQ(CsvRows(dir.Run({"export"}).out), ExpectedExport(0, 500));
  // Again: the rows in are refused as taken names, the others added.
  const auto again = dir.Run({"import", "in.csv", "--save-mode"});
  EXPECT_EQ(again.out, "import in.csv: 700 added, 500 refused\n");
  EXPECT_EQ(CsvRows(dir.Run({"export"}).out), ExpectedExport(0, 1200));
}

// A source that gives its text, then stops as a stop signal coming in the read after
// it does.
class StoppedAfter : public ByteSource {
 public:
  StoppedAfter(std::string text, int signal) : text_(std::move(text)), signal_(signal) {}
  ReadResult Read(char* buffer, std::size_t size) override {
    ReadResult r;
    if (at_ == text_.size()) {
      RequestStop(signal_);
      r.stopped = true;
      return r;
    }
    r.count = std::min(size, text_.size() - at_);
    std::copy_n(text_.data() + at_, r.count, buffer);
    at_ += r.count;
    return r;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
  int signal_;
};

// A stop signal in Save mode ends the batch in hand as a completed batch: its rows are
// written with it and the summary counts them added. When that batch's writes fail it
// is undone whole, as any batch is, and the messages say which rows stand.
TEST(ToolCommands, AStopSignalInSaveModeWritesTheBatchInHandAsItStands) {
  ToolDirectory dir;
  store::ScopedFaultFiles files;
  const std::string csv = SampleParticipantFile(0, 1200);  // two whole batches and 200 rows
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  files->ResetCounters();
  ASSERT_EQ(dir.Run({"import", "-", "--save-mode"}, csv).code, kExitOk);
  const int commits = static_cast<int>(files->commits());
  struct Case {
    const char* what;
    int fail_commit;  // 0: none; else the commit that fails, counted from the run's start
    std::string out;
    std::vector<std::string> messages;
    std::uint32_t kept;
  } cases[] = {
      {"the batch in hand written", 0, "import -: 1200 added, 0 refused\n",
       {"stopped by SIGTERM after line 1201; the fileblock is closed with every row before it"}, 1200},
      {"its index file's commit fails", commits - 2, "import -: 1000 added, 200 refused\n",
       {"lines 1002 to 1201: writing their batch failed: IsamError 10005",
        "its 200 rows were undone, every row before line 1002 stands",
        "stopped by SIGTERM after line 1201; the fileblock is closed with every row before line 1002"},
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(dir.Run({"create", "--force"}).code, kExitOk);
    files->ResetCounters();
    if (c.fail_commit > 0) files->FailCommit(c.fail_commit, store::Fault::kIoError);
    StoppedAfter source(csv, SIGTERM);
    const auto run = dir.Run({"import", "-", "--save-mode"}, &source);
    files->ClearFaults();
    ClearStopSignal();
    EXPECT_EQ(run.code, 128 + SIGTERM) << run.err;
    EXPECT_EQ(run.out, c.out);
    for (const auto& m : c.messages) EXPECT_NE(run.err.find(m), std::string::npos) << m << "\n" << run.err;
    EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
    EXPECT_EQ(testing::FirstDifference(CsvRows(dir.Run({"export"}).out), ExpectedExport(0, c.kept)), "");
    // Empty (one byte, or gone) as after a completed row: nothing left to replay.
    EXPECT_LE(files->Contents("Arch.DIA").size(), 1u) << "the journal holds nothing, as after a completed row";
  }
}

TEST(ToolCommands, CheckNamesTheParticipantWithMissingEntriesAndRebuildMendsIt) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, 50));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  {
    // A participant added by the first two steps of an add only.
    StartRecordStore(0, 10000, 0);
    Fileblock* fb = nullptr;
    FileblockOpen(fb, dir.File("Arch"), false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    participant::ParticipantRecord record;
    record.SetLastName("HALFWAY");
    record.SetFirstName("HARRY");
    record.SetTotalText("    0");
    RecordRef ref = 0;
    RecordInsert(fb, ref, record.Bytes());
    IndexInsert(fb, 1, ref, participant::ParticipantKey(record, 1));
    // And an entry of a record that is gone.
    IndexInsert(fb, 3, 7777, "NOWHERE");
    FileblockClose(fb);
    StopRecordStore();
  }
  const auto checked = dir.Run({"check"});
  EXPECT_EQ(checked.code, kExitFindings);
  EXPECT_EQ(checked.out,
            "index 3 (City): entry \"NOWHERE\" points at record 7777, outside the data file\n"
            "record 51 (HALFWAY, HARRY) has no entry in index 2 (Total Score), index 3 (City), "
            "index 4 (Class), index 5 (Home Club)\n"
            "check: 2 findings\n");
  const auto rebuilt = dir.Run({"rebuild"});
  EXPECT_EQ(rebuilt.code, kExitOk) << rebuilt.err;
  EXPECT_EQ(rebuilt.out, "rebuild: 51 participants\n");
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
}

TEST(ToolCommands, AnotherProgramHoldingTheLockStopsEveryCommand) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, 5));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  participant::ClubLock other;
  ASSERT_EQ(other.Acquire(dir.File("Arch")), participant::ClubLock::Outcome::kHeld);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", "in.csv"}, {"export"}, {"check"}, {"rebuild"}, {"create", "--force"}}) {
    const auto run = dir.Run(args);
    EXPECT_EQ(run.code, kExitFailed) << args[0];
    EXPECT_NE(run.err.find("Arch.DAT is in use by another program"), std::string::npos) << run.err;
  }
  other.Release();
  EXPECT_EQ(dir.Run({"import", "in.csv"}).out, "import in.csv: 5 added, 0 refused\n");
}

TEST(ToolCommands, CreateKeepsAnExistingFileblockUnlessForced) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, 5));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  const auto refused = dir.Run({"create"});
  EXPECT_EQ(refused.code, kExitFailed);
  EXPECT_NE(refused.err.find("exists here already"), std::string::npos);
  EXPECT_NE(dir.Run({"stats"}).out.find("participants 5,"), std::string::npos);
  EXPECT_EQ(dir.Run({"create", "--force"}).code, kExitOk);
  EXPECT_NE(dir.Run({"stats"}).out.find("participants 0,"), std::string::npos);
  // A folder not there yet is made, with those above it.
  const std::string club = dir.File("clubs/riverside");
  const auto made = dir.Run({"-C", club, "create"});
  EXPECT_EQ(made.code, kExitOk) << made.err;
  EXPECT_EQ(made.out, "create: an empty fileblock Arch (Arch.DAT, Arch.IX) in the new folder " + club + "\n");
  EXPECT_TRUE(std::filesystem::exists(club + "/Arch.DAT"));
  dir.Write("file", "");
  const auto blocked = dir.Run({"-C", dir.File("file/club"), "create"});
  EXPECT_EQ(blocked.code, kExitFailed);
  EXPECT_EQ(blocked.err, "archery-tool: cannot make the folder " + dir.File("file/club") + ": Not a directory\n");
}

TEST(ToolCommands, FailuresNameTheFileTheFolderAndTheReason) {
  ToolDirectory dir;  // no fileblock here
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"export"}, {"check"}, {"stats"}, {"dump"}, {"results"}, {"print", "ML"}}) {
    const auto run = dir.Run(command);
    EXPECT_EQ(run.code, kExitFailed) << command[0];
    EXPECT_EQ(run.err, "archery-tool: no club files in " + dir.path() + " (archery-tool create makes them)\n")
        << command[0];
  }
  // One file of the fileblock without the other is not an empty folder: the store's reason.
  dir.Write("Arch.IX", "");
  const auto run = dir.Run({"export"});
  EXPECT_NE(run.err.find("cannot open the fileblock Arch in " + dir.path() + ": IsamError 9903 ("), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("'archery-tool create' makes an empty one"), std::string::npos);
  std::filesystem::remove(dir.File("Arch.IX"));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  const auto missing = dir.Run({"import", "nothing.csv"});
  EXPECT_EQ(missing.code, kExitFailed);
  EXPECT_EQ(missing.err, "archery-tool: cannot read " + dir.path() + "/nothing.csv: No such file or directory\n");
  const auto unwritable = dir.Run({"export", "no/such/folder.csv"});
  EXPECT_EQ(unwritable.code, kExitFailed);
  EXPECT_EQ(unwritable.err,
            "archery-tool: cannot make a temporary file beside " + dir.path() +
                "/no/such/folder.csv: No such file or directory\n");
  const auto elsewhere = dir.Run({"-C", dir.File("not-there"), "check"});
  EXPECT_NE(elsewhere.err.find("cannot work in " + dir.File("not-there") + ": No such file or directory"),
            std::string::npos) << elsewhere.err;
}

TEST(ToolCommands, DumpListsEntriesInOrderAndStatsCountsThem) {
  ToolDirectory dir;
  dir.Write("in.csv",
            "last_name,first_name,score1,city\n"
            "Baker,Ann,120,Regina\n"
            "Adams,Bob,99,\n"
            "Clark,Cy,0,Qu\xC3\xA9" "bec\n");
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  EXPECT_EQ(dir.Run({"dump", "--index", "2"}).out,
            "index 2 (Total Score), 3 entries\n"
            "       1  record       1  total \"  120\"\n"
            "       2  record       2  total \"   99\"\n"
            "       3  record       3  total \"    0\"\n");
  EXPECT_EQ(dir.Run({"dump", "--index", "3"}).out,
            "index 3 (City), 3 entries\n"
            "       1  record       2  \"\"\n"
            "       2  record       3  \"QU\xC3\x89" "BEC\"\n"
            "       3  record       1  \"REGINA\"\n");
  const auto stats = dir.Run({"stats"});
  EXPECT_NE(stats.out.find("participants 3, deleted slots 0, slots 3"), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("1      Last Name           3      1             1           0"), std::string::npos)
      << stats.out;
  EXPECT_NE(stats.out.find("Arch.DAT           720 bytes"), std::string::npos) << stats.out;
}

// A stop signal that came before the first row (the handler only records it).
TEST(ToolCommands, AStopSignalEndsExportAndRebuildWithTheOldFilesKept) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, 30));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  dir.Write("out.csv", "the old file\n");
  const std::string data = dir.Read("Arch.DAT");

  RequestStop(SIGINT);
  const auto exported = dir.Run({"export", "out.csv"});
  const auto rebuilt = dir.Run({"rebuild"});
  const auto checked = dir.Run({"check"});  // nothing to stop at: it runs through, then says it was stopped
  ClearStopSignal();

  EXPECT_EQ(exported.code, 128 + SIGINT);
  EXPECT_NE(exported.err.find("export stopped by SIGINT after 0 participants; " + dir.path() +
                              "/out.csv is left as it was"),
            std::string::npos) << exported.err;
  EXPECT_EQ(dir.Read("out.csv"), "the old file\n");
  EXPECT_FALSE(std::ifstream(dir.File("out.csv.partial")).good());
  EXPECT_EQ(rebuilt.code, 128 + SIGINT);
  EXPECT_NE(rebuilt.err.find("the rebuild was stopped by SIGINT"), std::string::npos) << rebuilt.err;
  EXPECT_NE(rebuilt.err.find("Arch.SAV keeps the old records"), std::string::npos) << rebuilt.err;
  EXPECT_EQ(checked.code, 128 + SIGINT);
  // The next rebuild starts again from the save file and keeps every participant.
  EXPECT_EQ(dir.Run({"rebuild"}).out, "rebuild: 30 participants\n");
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  EXPECT_EQ(testing::FirstDifference(CsvRows(dir.Run({"export"}).out), ExpectedExport(0, 30)), "");
}

TEST(ToolCommands, LongCommandsShowAProgressLineOnATerminalOnly) {
  struct Case {
    std::vector<std::string> args;
    std::string line;  // the last state the line shows
  };
  const Case cases[] = {
      {{"import", "in.csv"}, "\rimport in.csv: 20 rows, 100%"},
      {{"export", "out.csv"}, "\rexport out.csv: 20 rows, 100%"},
      {{"rebuild"}, "\rrebuild (index 5 of 5): 20 rows, 100%"},
      {{"remove", "in.csv"}, "\rremove in.csv: 20 rows, 100%"},
      // In Save mode, with the rows in batches, the line is the same.
      {{"import", "in.csv", "--save-mode"}, "\rimport in.csv: 20 rows, 100%"},
      {{"remove", "in.csv", "--save-mode"}, "\rremove in.csv: 20 rows, 100%"},
  };
  // Each run on a fileblock of its own: empty for import, with the 20 participants else.
  const auto fresh = [](const Case& c) {
    auto dir = std::make_unique<ToolDirectory>();
    dir->Write("in.csv", SampleParticipantFile(0, 20));
    EXPECT_EQ(dir->Run({"create"}).code, kExitOk);
    if (c.args[0] != "import") {
      EXPECT_EQ(dir->Run({"import", "in.csv"}).code, kExitOk);
    }
    return dir;
  };
  for (const auto& c : cases) {
    const auto plain = fresh(c)->Run(c.args);
    EXPECT_EQ(plain.code, kExitOk) << plain.err;
    EXPECT_EQ(plain.err.find('\r'), std::string::npos) << c.args[0] << ": no line when not on a terminal";
    const auto shown = fresh(c)->Run(c.args, "", true);
    EXPECT_EQ(shown.code, kExitOk) << shown.err;
    EXPECT_NE(shown.err.find(c.line), std::string::npos) << c.args[0] << ": " << shown.err;
    EXPECT_EQ(shown.err.back(), '\n') << c.args[0];
    // -q: neither the summary nor the line.
    std::vector<std::string> quieted = c.args;
    quieted.push_back("-q");
    const auto silent = fresh(c)->Run(quieted, "", true);
    EXPECT_EQ(silent.code, kExitOk) << silent.err;
    EXPECT_EQ(silent.out, "") << c.args[0];
    EXPECT_EQ(silent.err, "") << c.args[0];
  }
}

}  // namespace
}  // namespace tool
