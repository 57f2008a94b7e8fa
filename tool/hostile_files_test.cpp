// The tool among files that are stale, damaged, linked or private: a save file older
// than the data, an index whose pages are linked twice, links where the tool writes
// files of its own or where the user keeps the club's files, records the form could
// never have stored, and files that must stay private.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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

// An index that lost entries of live participants (or gained some twice): export,
// results and print say so with both numbers and what to do, and end with status 1;
// export --order none writes every participant from the data file alone.
TEST(DamagedIndex, ACountShortOfTheDataFileIsToldAndTheDataFileOrderIsWhole) {
  ToolDirectory dir;
  Imported(dir, 0, 50);
  {
    StartRecordStore(0, 10000, 0);
    Fileblock* fb = nullptr;
    FileblockOpen(fb, dir.File("Arch"), false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (const RecordRef ref : {5, 6, 7}) {  // their index 1 entries only
      participant::ParticipantRecord record;
      RecordRead(fb, ref, record.Bytes());
      IndexRemove(fb, participant::kKeyLastName, ref, participant::ParticipantKey(record, participant::kKeyLastName));
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
    participant::ParticipantRecord first;
    RecordRead(fb, 1, first.Bytes());
    IndexInsert(fb, participant::kKeyCity, 1, "ZZZ ELSEWHERE");  // record 1 twice in index 3
    ASSERT_TRUE(IsamSuccess) << IsamError;
    FileblockClose(fb);
    StopRecordStore();
  }
  const std::string short_of =
      "archery-tool: index 1 (Last Name) led to 47 participants where the data file holds 50: participants are left "
      "out ('archery-tool check' tells more; 'archery-tool rebuild' makes the indexes anew from the data file";
  struct Case {
    std::vector<std::string> args;
    const char* file;  // written all the same
    std::string told;  // on the error output
  } cases[] = {
      {{"export", "out.csv"}, "out.csv", short_of + "; 'export --order none' exports from the data file)\n"},
      {{"export", "out.csv", "--order", "city"}, "out.csv",
       "archery-tool: index 3 (City) led to 51 participants where the data file holds 50: some come twice"},
      {{"results", "-o", "out.html"}, "out.html", short_of + ")\n"},
      {{"print", "AA", "-o", "out.prn"}, "out.prn", short_of + ")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const auto run = dir.Run(c.args);
    EXPECT_EQ(run.code, kExitFindings) << run.err;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(dir.File(c.file)));
  }
  EXPECT_EQ(testing::CsvRows(dir.Read("out.csv")).size(), 52u) << "the city order: 50 and one twice, and the header";

  // The data file's own order: every participant, whatever the indexes hold.
  const auto whole = dir.Run({"export", "whole.csv", "--order", "none"});
  EXPECT_EQ(whole.code, kExitOk) << whole.err;
  EXPECT_EQ(whole.out, "export: 50 participants written to whole.csv\n");
  std::vector<std::vector<std::string>> rows = testing::CsvRows(dir.Read("whole.csv"));
  ASSERT_FALSE(rows.empty());
  std::sort(rows.begin() + 1, rows.end(),
            [](const auto& a, const auto& b) { return testing::NameOrder(a) < testing::NameOrder(b); });
  EXPECT_EQ(testing::FirstDifference(rows, testing::ExpectedExport(0, 50)), "");

  // Deleted slots are passed by; the file is in slot order.
  dir.Write("gone.csv", SampleParticipantFile(0, 2));
  ASSERT_EQ(dir.Run({"remove", "gone.csv"}).code, kExitOk);
  const auto after = dir.Run({"export", "-", "--order", "none", "-q"});
  EXPECT_EQ(after.code, kExitOk) << after.err;
  rows = testing::CsvRows(after.out);
  ASSERT_EQ(rows.size(), 49u);
  EXPECT_EQ(rows[1], MakeSampleParticipant(2).exported) << "slots 1 and 2 are deleted";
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
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("out.csv.") && name != "out.csv.partial") left.push_back(name);
  }
  EXPECT_TRUE(left.empty()) << left[0];
}

// What the commands that write a file the user names do with each kind of name: a file
// or a missing name is put in place whole (a private file stays private, and another
// user's stays theirs); a link is written through, as the shell's ">" does, and stays;
// a device or FIFO is written straight into, and its errors are told.
TEST(OutputTargets, EveryKindOfNameGetsTheOutputAndKeepsWhatItIs) {
  const bool root = geteuid() == 0;
  // Each with the output's name to follow; without "-o" it writes the same to the
  // standard output.
  const std::vector<std::string> commands[] = {{"export"}, {"results", "-o"}, {"print", "AA", "-o"}};
  struct Kind {
    const char* name;
    std::function<std::string(const ToolDirectory&)> make;  // returns the output's name
    int code;
    const char* err;  // part of the error output, when it fails
    std::function<std::string(const ToolDirectory&)> output;  // what was written, read back
  };
  const auto file = [](const char* name) { return [=](const ToolDirectory& dir) { return dir.Read(name); }; };
  std::string fifo_got;
  std::thread fifo_reader;
  std::string device;  // the full device of the case
  const Kind kinds[] = {
      {"a missing name", [](const ToolDirectory&) { return std::string("out"); }, kExitOk, "", file("out")},
      {"another user's private file",
       [&](const ToolDirectory& dir) {
         dir.Write("out", "old");
         chmod(dir.File("out").c_str(), 0600);
         if (root) {
           EXPECT_EQ(chown(dir.File("out").c_str(), 65534, 65534), 0);
         }
         return std::string("out");
       },
       kExitOk, "",
       [&](const ToolDirectory& dir) {
         struct stat st {};
         EXPECT_EQ(stat(dir.File("out").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0600u) << "the bits of the file replaced";
         if (root) {
           EXPECT_EQ(st.st_uid, 65534u) << "the owner of the file replaced";
         }
         return dir.Read("out");
       }},
      {"a link to a file elsewhere",
       [](const ToolDirectory& dir) {
         fs::create_directory(dir.File("published"));
         dir.Write("published/out", "old");
         fs::create_symlink("published/out", dir.File("out"));
         return std::string("out");
       },
       kExitOk, "",
       [](const ToolDirectory& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.File("out"))) << "the link stays";
         return dir.Read("published/out");
       }},
      {"a link to nothing yet",
       [](const ToolDirectory& dir) {
         fs::create_symlink("made", dir.File("out"));
         return std::string("out");
       },
       kExitOk, "",
       [](const ToolDirectory& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.File("out")));
         return dir.Read("made");
       }},
      {"a FIFO being read",
       [&](const ToolDirectory& dir) {
         EXPECT_EQ(mkfifo(dir.File("out").c_str(), 0600), 0);
         fifo_got.clear();
         // Open before the command runs, and given up after five quiet seconds, so that
         // a command that replaces the FIFO fails the test instead of hanging it.
         const int fd = open(dir.File("out").c_str(), O_RDONLY | O_NONBLOCK);
         EXPECT_GE(fd, 0);
         fifo_reader = std::thread([&, fd] {
           char buffer[4096];
           for (struct pollfd ready = {fd, POLLIN, 0}; poll(&ready, 1, 5000) > 0;) {
             const ssize_t n = read(fd, buffer, sizeof buffer);
             if (n > 0) fifo_got.append(buffer, static_cast<std::size_t>(n));
             if (n == 0 || (n < 0 && errno != EAGAIN)) break;  // the writer has closed it
           }
           close(fd);
         });
         return std::string("out");
       },
       kExitOk, "",
       [&](const ToolDirectory& dir) {
         fifo_reader.join();
         EXPECT_TRUE(fs::is_fifo(dir.File("out")));
         return fifo_got;
       }},
      {"a full device",
       [&](const ToolDirectory& dir) { return device = dir.FullDevice(); },
       kExitFailed, "failed: No space left on device\n",
       [&](const ToolDirectory&) {
         EXPECT_TRUE(fs::is_character_file(device)) << "the device stays a device";
         return std::string();
       }},
      {"a link to a full device",
       [&](const ToolDirectory& dir) {
         device = dir.FullDevice();
         fs::create_symlink(device, dir.File("out"));
         return std::string("out");
       },
       kExitFailed, "/out failed: No space left on device\n",
       [&](const ToolDirectory& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.File("out")));
         EXPECT_TRUE(fs::is_character_file(device));
         return std::string();
       }},
  };
  for (const std::vector<std::string>& command : commands) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(command[0] + ", " + kind.name);
      ToolDirectory dir;
      Imported(dir, 0, 10);
      std::vector<std::string> to_standard_output = command;
      if (command.back() == "-o") to_standard_output.pop_back();
      const std::string expected = dir.Run(to_standard_output).out;
      ASSERT_GT(expected.size(), 100u);
      std::vector<std::string> args = command;
      args.push_back(kind.make(dir));
      const auto run = dir.Run(args);
      EXPECT_EQ(run.code, kind.code) << run.err;
      const std::string output = kind.output(dir);
      if (kind.code == kExitOk) {
        EXPECT_EQ(output, expected);
      } else {
        EXPECT_NE(run.err.find(kind.err), std::string::npos) << run.err;
      }
    }
  }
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
