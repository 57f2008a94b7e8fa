// The tool among files that are stale, damaged, linked or private: a save file older
// than the data, an index whose pages are linked twice, links where the tool writes
// files of its own or where the user keeps the club's files, records the form could
// never have stored, and files that must stay private.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "participant/participant.h"
#include "text/cp437.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

namespace fs = std::filesystem;
using testing::ToolDirectory;

int Participants(const ToolDirectory& dir) {
  const std::string out = dir.Run({"stats"}).out;
  const auto at = out.find("participants ");
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + 13));
}

ToolDirectory& Imported(ToolDirectory& dir, std::uint32_t first, std::uint32_t count, bool force = false) {
  dir.Write("in.csv", SampleParticipantFile(first, count));
  EXPECT_EQ(dir.Run(force ? std::vector<std::string>{"create", "--force"} : std::vector<std::string>{"create"}).code,
            kExitOk);
  EXPECT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  return dir;
}

// The steps: a fileblock, its data file copied to Arch.SAV as an interrupted
// rebuild leaves it, `create --force`, an import of 20, then a rebuild. The 20 stay.
TEST(StaleSaveFile, CreateForceRemovesTheSaveFileOfTheFileblockItReplaces) {
  ToolDirectory dir;
  Imported(dir, 0, 5);
  fs::copy_file(dir.File("Arch.DAT"), dir.File("Arch.SAV"));
  const auto created = dir.Run({"create", "--force"});
  EXPECT_EQ(created.code, kExitOk) << created.err;
  EXPECT_NE(created.out.find("Arch.SAV, the save file of the fileblock replaced, removed"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.File("Arch.SAV")));
  dir.Write("new.csv", SampleParticipantFile(100, 20));
  ASSERT_EQ(dir.Run({"import", "new.csv"}).code, kExitOk);
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  ASSERT_EQ(dir.Run({"rebuild"}).code, kExitOk);
  EXPECT_EQ(Participants(dir), 20);
}

// A save file beside a clean fileblock, however it came there: check reports it, and
// rebuild refuses, says which files it found and what to do, and changes nothing.
TEST(StaleSaveFile, CheckReportsItAndRebuildRefusesWithNothingChanged) {
  ToolDirectory dir;
  Imported(dir, 0, 5);
  fs::copy_file(dir.File("Arch.DAT"), dir.File("Arch.SAV"));
  dir.Write("new.csv", SampleParticipantFile(100, 20));
  ASSERT_EQ(dir.Run({"import", "new.csv"}).code, kExitOk);

  const auto checked = dir.Run({"check"});
  EXPECT_EQ(checked.code, kExitFindings);
  EXPECT_NE(checked.out.find("Arch.SAV: a save file lies beside a fileblock that was closed properly"),
            std::string::npos) << checked.out;
  const std::string data = dir.Read("Arch.DAT");
  const std::string index = dir.Read("Arch.IX");
  const auto rebuilt = dir.Run({"rebuild"});
  EXPECT_EQ(rebuilt.code, kExitFailed);
  EXPECT_NE(rebuilt.err.find("the rebuild did nothing: Arch.SAV"), std::string::npos) << rebuilt.err;
  EXPECT_NE(rebuilt.err.find("Remove Arch.SAV if Arch.DAT holds the participants to keep"), std::string::npos);
  EXPECT_EQ(dir.Read("Arch.DAT"), data);
  EXPECT_EQ(dir.Read("Arch.IX"), index);
  EXPECT_EQ(Participants(dir), 25);
}

// Working files stopped rebuilds left (267 MB each in the issue, and check said clean):
// check and stats tell each with its size, the next rebuild removes them, and a link
// under such a name stays with the file it points to.
TEST(WorkingFiles, CheckAndStatsTellThemAndTheNextRebuildRemovesThem) {
  ToolDirectory dir;
  Imported(dir, 0, 30);
  dir.Write("Arch~Qw3rT9.IX", std::string(123456, 'x'));
  dir.Write("Arch~.SRT", std::string(2048, 'y'));
  dir.Write("elsewhere", "keep");
  fs::create_symlink(dir.File("elsewhere"), dir.File("Arch~L1nk00.IX"));

  const auto checked = dir.Run({"check"});
  EXPECT_EQ(checked.code, kExitFindings);
  EXPECT_EQ(checked.out,
            "Arch~.SRT, 2,048 bytes (0.0 MiB): the key sort's scratch file of an import or rebuild that was "
            "stopped; the next 'archery-tool rebuild' removes it (or remove it while no program uses the files)\n"
            "Arch~Qw3rT9.IX, 123,456 bytes (0.1 MiB): the new index file of a rebuild that was stopped; the next "
            "'archery-tool rebuild' removes it (or remove it while no program uses the files)\n"
            "check: 2 findings\n");
  const std::string stats = dir.Run({"stats"}).out;
  EXPECT_NE(stats.find("\nleft by stopped work:\n  Arch~.SRT, 2,048 bytes"), std::string::npos) << stats;
  EXPECT_NE(stats.find("\n  Arch~Qw3rT9.IX, 123,456 bytes"), std::string::npos) << stats;

  ASSERT_EQ(dir.Run({"rebuild"}).code, kExitOk);
  EXPECT_FALSE(fs::exists(dir.File("Arch~Qw3rT9.IX")));
  EXPECT_FALSE(fs::exists(dir.File("Arch~.SRT")));
  EXPECT_TRUE(fs::is_symlink(dir.File("Arch~L1nk00.IX")));
  EXPECT_EQ(dir.Read("elsewhere"), "keep");
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  EXPECT_EQ(dir.Run({"stats"}).out.find("left by stopped work"), std::string::npos);
}

// Index 1 of the issue: every child link of page p leads to page p + 1 (seven levels),
// which check names; dump and export end with 10010 after at most the pages' entries
// instead of writing for ever.
TEST(SharedPages, DumpAndExportEndWithIndexDefective) {
  ToolDirectory dir;
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  std::string index = dir.Read("Arch.IX");
  constexpr std::size_t kSlot = 8152;  // the five page sizes of the participant indexes
  constexpr int kPages = 8;
  constexpr int kItems = 31;
  index.resize((kPages + 1) * kSlot, '\0');
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) index[at + b] = static_cast<char>(v >> (8 * b));
  };
  put32(8, kPages);             // index 1: SlotsUsed
  put32(16, 1);                 // RootPage
  put32(22, kPages * kItems);   // EntryCount
  for (int p = 1; p <= kPages; ++p) {
    const std::size_t page = p * kSlot;
    const std::uint32_t child = p < kPages ? p + 1 : 0;
    index[page] = kItems;
    put32(page + 2, child);
    for (int i = 0; i < kItems; ++i) {
      const std::size_t item = page + 6 + i * 39;
      put32(item, 1);
      put32(item + 4, child);
      const std::string key = "NAME" + std::to_string(1000 + p * 100 + i);
      index[item + 8] = static_cast<char>(key.size());
      index.replace(item + 9, key.size(), key);
    }
  }
  dir.Write("Arch.IX", index);

  EXPECT_NE(dir.Run({"check"}).out.find("is reached twice in the tree"), std::string::npos);
  // The built program, its output cut at 1 MB and its run at 60 s, so that a walk
  // without end fails the test instead of filling the memory or the disk.
  const auto run = [&](const std::string& arguments) {
    const std::string command = "bash -c '(timeout -s KILL 60 " + testing::ToolBinary() + " -C " + dir.path() +
                                " " + arguments + " 2>" + dir.File("err") + "; echo $? >" + dir.File("code") +
                                ") | head -c 1000000 >" + dir.File("out") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return std::make_pair(std::stoi("0" + dir.Read("code")), dir.Read("err"));
  };
  const auto [dumped, dump_error] = run("dump");
  EXPECT_EQ(dumped, kExitFailed);
  EXPECT_NE(dump_error.find("IsamError 10010"), std::string::npos) << dump_error;
  const std::string listed = dir.Read("out");
  EXPECT_LE(std::count(listed.begin(), listed.end(), '\n'), kPages * kItems + 1);
  const auto [exported, export_error] = run("export out.csv");
  EXPECT_EQ(exported, kExitFailed);
  EXPECT_NE(export_error.find("IsamError 10010"), std::string::npos) << export_error;
  EXPECT_FALSE(fs::exists(dir.File("out.csv")));
}

// A link where export writes its file of its own: the link's target is never written,
// and no working file is left behind.
TEST(Links, ExportNeverWritesThroughALinkBesideItsFile) {
  ToolDirectory dir;
  Imported(dir, 0, 10);
  dir.Write("victim", "keep me");
  fs::create_symlink(dir.File("victim"), dir.File("out.csv.partial"));
  const auto exported = dir.Run({"export", "out.csv"});
  EXPECT_EQ(exported.code, kExitOk) << exported.err;
  EXPECT_EQ(dir.Read("victim"), "keep me");
  EXPECT_EQ(testing::CsvRows(dir.Read("out.csv")).size(), 11u);
  // out.csv a link itself: replaced by the file, its target left alone.
  fs::remove(dir.File("out.csv"));
  fs::create_symlink(dir.File("victim"), dir.File("out.csv"));
  EXPECT_EQ(dir.Run({"export", "out.csv"}).code, kExitOk);
  EXPECT_FALSE(fs::is_symlink(dir.File("out.csv")));
  EXPECT_EQ(dir.Read("victim"), "keep me");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("out.csv.") && name != "out.csv.partial") left.push_back(name);
  }
  EXPECT_TRUE(left.empty()) << left[0];
}

// The same for the other files the tool writes in one piece: results and print -o FILE.
TEST(Links, ResultsAndPrintNeverWriteThroughALinkBesideTheirFile) {
  ToolDirectory dir;
  Imported(dir, 0, 10);
  dir.Write("victim", "keep me");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"results", "-o", "page.html"}, {"print", "C", "-o", "lists.prn"}}) {
    SCOPED_TRACE(args[0]);
    const std::string file = args.back();
    fs::create_symlink(dir.File("victim"), dir.File(file + ".partial"));
    const auto run = dir.Run(args);
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(dir.Read("victim"), "keep me");
    EXPECT_TRUE(fs::exists(dir.File(file)));
  }
}

// Arch.MSG a link to another file: rebuild refuses with a clear error, changing nothing.
TEST(Links, RebuildRefusesAMessageFileThatIsALink) {
  ToolDirectory dir;
  Imported(dir, 0, 10);
  dir.Write("victim", "keep me");
  fs::create_symlink(dir.File("victim"), dir.File("Arch.MSG"));
  const std::string data = dir.Read("Arch.DAT");
  const auto rebuilt = dir.Run({"rebuild"});
  EXPECT_EQ(rebuilt.code, kExitFailed);
  EXPECT_NE(rebuilt.err.find("Arch.MSG is a symbolic link"), std::string::npos) << rebuilt.err;
  EXPECT_EQ(dir.Read("victim"), "keep me");
  EXPECT_EQ(dir.Read("Arch.DAT"), data);
}

// The user keeps the club's files elsewhere through links: a rebuild writes through them.
TEST(Links, RebuildKeepsTheUsersLinksToTheDataAndIndexFiles) {
  ToolDirectory dir;
  Imported(dir, 0, 30);
  fs::create_directory(dir.File("elsewhere"));
  for (const char* file : {"Arch.DAT", "Arch.IX"}) {
    fs::rename(dir.File(file), dir.File(std::string("elsewhere/") + file));
    fs::create_symlink(dir.File(std::string("elsewhere/") + file), dir.File(file));
  }
  ASSERT_EQ(dir.Run({"rebuild"}).code, kExitOk);
  EXPECT_TRUE(fs::is_symlink(dir.File("Arch.DAT")));
  EXPECT_TRUE(fs::is_symlink(dir.File("Arch.IX")));
  EXPECT_FALSE(fs::exists(dir.File("Arch.SAV")));
  dir.Write("more.csv", SampleParticipantFile(100, 5));
  ASSERT_EQ(dir.Run({"import", "more.csv"}).code, kExitOk);
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  EXPECT_EQ(Participants(dir), 35);
}

// The one-byte flip of a participant's DeletedLink: check calls the record live
// (its entries are sound; the store's verifier names the damaged mark), and the rebuild
// keeps the participant and says so, where it used to drop it without a word.
TEST(DamagedMarks, ARecordWithAFlippedDeletedLinkIsKeptByTheRebuildAndTold) {
  ToolDirectory dir;
  Imported(dir, 0, 30);
  std::string data = dir.Read("Arch.DAT");
  data[7 * participant::kParticipantSize + 1] = 0x01;  // DeletedLink 256: no slot of the file
  dir.Write("Arch.DAT", data);
  participant::ParticipantRecord seventh;
  std::copy_n(data.begin() + 7 * participant::kParticipantSize, participant::kParticipantSize,
              seventh.Bytes().begin());

  const auto checked = dir.Run({"check"});
  EXPECT_EQ(checked.code, kExitFindings);
  EXPECT_EQ(checked.out,
            "data file: 1 live records (the first 7) have a DeletedLink other than 0, though no deleted chain holds "
            "them; a rebuild keeps them, with the link set to 0\ncheck: 1 finding\n");
  const auto rebuilt = dir.Run({"rebuild"});
  ASSERT_EQ(rebuilt.code, kExitOk) << rebuilt.err;
  const std::string name =
      text::InterchangeToUtf8(seventh.LastName()) + ", " + text::InterchangeToUtf8(seventh.FirstName());
  EXPECT_EQ(rebuilt.out, "rebuild: 30 participants; 1 kept whose record was marked deleted though no deleted chain "
                         "held it (a damaged byte; the first: record 7, " + name + ")\n");
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  EXPECT_EQ(Participants(dir), 30);
}

// Private files stay private through a rebuild (they hold addresses and telephones).
TEST(Permissions, RebuildKeepsTheBitsOfTheFilesItReplaces) {
  ToolDirectory dir;
  Imported(dir, 0, 30);
  for (const char* file : {"Arch.DAT", "Arch.IX"}) {
    fs::permissions(dir.File(file), fs::perms::owner_read | fs::perms::owner_write);
  }
  ASSERT_EQ(dir.Run({"rebuild"}).code, kExitOk);
  for (const char* file : {"Arch.DAT", "Arch.IX"}) {
    EXPECT_EQ(fs::status(dir.File(file)).permissions(), fs::perms::owner_read | fs::perms::owner_write) << file;
  }
}

// A record with category 11 (and other values the form cannot store) is named by check.
TEST(UnstorableValues, CheckNamesValuesTheFormCouldNeverStore) {
  ToolDirectory dir;
  Imported(dir, 0, 3);
  std::string data = dir.Read("Arch.DAT");
  const std::size_t record = participant::kParticipantSize;  // record 1
  data[record + 107] = 11;   // category
  data[record + 109] = 7;    // sponsored
  dir.Write("Arch.DAT", data);
  const auto checked = dir.Run({"check"});
  EXPECT_EQ(checked.code, kExitFindings);
  EXPECT_NE(checked.out.find("record 1 ("), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("category code 11 is outside its table"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("sponsored is 7"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("check: 2 findings"), std::string::npos) << checked.out;
}

// A damaged name with an escape sequence in it: check names the record with the
// control character escaped, never sending it to the terminal.
TEST(UnstorableValues, CheckShowsControlCharactersOfADamagedRecordEscaped) {
  ToolDirectory dir;
  Imported(dir, 0, 3);
  std::string data = dir.Read("Arch.DAT");
  data[participant::kParticipantSize + 5] = '\x1B';  // the first letter of record 1's last name
  dir.Write("Arch.DAT", data);
  const auto checked = dir.Run({"check"});
  EXPECT_EQ(checked.code, kExitFindings);
  EXPECT_EQ(checked.out.find('\x1B'), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("last name \"\\x1B"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("record 1 (\\x1B"), std::string::npos) << checked.out;
}

}  // namespace
}  // namespace tool
