/*
 * Exercises the in-memory files of FaultFiles by arming a fault, a space limit or a power cut,
 * running a few operations through File handles, and comparing the statuses and the bytes or names
 * that are left. Contents and Names show what the running machine sees, committed or not; after
 * Reboot they show what lasted. The durability tests therefore depend on the order of write,
 * commit, cut and reboot. Fault and power-cut counts start when they are armed, so operations done
 * earlier don't use them up. SetContents serves as a durable starting state that needs no commit.
 */
#include "testing/fault_files.h"

#include <gtest/gtest.h>

#include <set>

namespace store {
namespace {

// Takes ints so that computed values such as i + 1 can stand in the braces; a list of uint8_t
// would reject them as narrowing. Values outside 0..255 wrap modulo 256.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Uses EXPECT because ASSERT can only return from a void function. A failed Create is reported,
// but the test goes on with whatever pointer Create left.
std::unique_ptr<File> MustCreate(FaultFiles& files, const std::string& name) {
  std::unique_ptr<File> file;
  EXPECT_EQ(files.Create(name, file), Status::Ok());
  return file;
}

Status Write(File& file, uint64_t offset, std::vector<uint8_t> data) {
  return file.WriteAt(offset, data);
}

// One table row: the fault to arm, the error the call must then return, and how much of the
// transfer still goes through.
struct FaultCase {
  const char* what;
  Fault fault;
  int16_t error;
  size_t bytes_kept;  // of a 4-byte write or read
};

TEST(FaultFilesTest, InjectedWriteFaultGivesItsErrorAtTheNthWrite) {
  const FaultCase cases[] = {
      {"disk full", Fault::kDiskFull, kErrShortWrite, 2},
      {"io error", Fault::kIoError, kErrOs, 0},
      {"not ready", Fault::kNotReady, kErrNotReady, 0},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    FaultFiles files;
    auto file = MustCreate(files, "F");
    // Counts from here: the one-byte write is the first and passes, the four-byte write is the
    // second and fails.
    files.FailWrite(2, c.fault);
    EXPECT_EQ(Write(*file, 0, Bytes({1})), Status::Ok());
    EXPECT_EQ(Write(*file, 1, Bytes({2, 3, 4, 5})), Status(c.error));
    // The first write's byte stays in every case. A full disk also keeps half of the four, giving
    // 1 + 2 = 3; the other faults store nothing and leave 1.
    EXPECT_EQ(files.Contents("F").size(), 1 + c.bytes_kept);
    EXPECT_EQ(Write(*file, 1, Bytes({2})), Status::Ok()) << "a fault fires once";
  }
}

TEST(FaultFilesTest, TruncateCountsAsAWrite) {
  FaultFiles files;
  auto file = MustCreate(files, "F");
  ASSERT_EQ(Write(*file, 0, Bytes({1, 2, 3})), Status::Ok());
  // The next write is number 1 although one was already done, so the truncation is hit. It leaves
  // the length alone, yet still adds to writes(), which ends at 2.
  files.FailWrite(1, Fault::kIoError);
  EXPECT_EQ(file->Truncate(1), Status(kErrOs));
  EXPECT_EQ(files.Contents("F").size(), 3u);
  EXPECT_EQ(files.writes(), 2u);
}

TEST(FaultFilesTest, InjectedReadFaultGivesItsError) {
  const FaultCase cases[] = {
      {"short read", Fault::kShortRead, kErrShortRead, 2},
      {"io error", Fault::kIoError, kErrOs, 0},
      {"not ready", Fault::kNotReady, kErrNotReady, 0},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    FaultFiles files;
    files.SetContents("F", Bytes({1, 2, 3, 4}));
    std::unique_ptr<File> file;
    ASSERT_EQ(files.Open("F", true, file), Status::Ok());
    files.FailRead(1, c.fault);
    std::vector<uint8_t> out(4);
    // Starts at a value no case expects, so a failing ReadAt that leaves the count unset is
    // noticed even where 0 is due.
    size_t got = 99;
    EXPECT_EQ(file->ReadAt(0, out, &got), Status(c.error));
    EXPECT_EQ(got, c.bytes_kept);
  }
}

TEST(FaultFilesTest, InjectedOpenAndCommitFaultsGiveTheirErrors) {
  struct OpenCase {
    Fault fault;
    int16_t error;
  };
  for (OpenCase c : {OpenCase{Fault::kNotReady, kErrNotReady},
                     OpenCase{Fault::kTooManyFiles, kErrTooManyOpenFiles},
                     OpenCase{Fault::kIoError, kErrOs}}) {
    FaultFiles files;
    files.SetContents("F", Bytes({1}));
    std::unique_ptr<File> file;
    // Open and Create share one count: the Open below is the first, the Create of G the second.
    files.FailOpen(2, c.fault);
    EXPECT_EQ(files.Open("F", false, file), Status::Ok());
    EXPECT_EQ(files.Create("G", file), Status(c.error));
    EXPECT_FALSE(files.Has("G"));

    // Too many open files is a fault of opening, so that case commits with an I/O error instead.
    // The expected error below makes the same choice.
    files.FailCommit(1, c.fault == Fault::kNotReady ? Fault::kNotReady : Fault::kIoError);
    ASSERT_EQ(files.Open("F", false, file), Status::Ok());
    ASSERT_EQ(Write(*file, 0, Bytes({7})), Status::Ok());
    EXPECT_EQ(file->Commit(), Status(c.fault == Fault::kNotReady ? kErrNotReady : kErrOs));
    // The 7 was written but its commit failed, so the reboot goes back to the 1 that SetContents
    // put there.
    files.Reboot();
    EXPECT_EQ(files.Contents("F"), Bytes({1})) << "a failed commit makes nothing durable";
  }
}

TEST(FaultFilesTest, ReadPastTheEndIsAShortRead) {
  FaultFiles files;
  files.SetContents("F", Bytes({1, 2}));
  std::unique_ptr<File> file;
  ASSERT_EQ(files.Open("F", false, file), Status::Ok());
  std::vector<uint8_t> out(4);
  size_t got = 0;
  // Four bytes are asked for at offset 1 of a two-byte file: one is delivered and counted, and the
  // status is still an error.
  EXPECT_EQ(file->ReadAt(1, out, &got), Status(kErrShortRead));
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(Write(*file, 4, Bytes({9})), Status::Ok());
  EXPECT_EQ(files.Contents("F"), Bytes({1, 2, 0, 0, 9})) << "a gap reads as zeros";
}

TEST(FaultFilesTest, DirectoryOperations) {
  FaultFiles files;
  std::unique_ptr<File> file;
  // Starts true so that Exists must clear it; a missing name is an answer, not an error.
  bool exists = true;
  EXPECT_EQ(files.Open("A", false, file), Status(kErrFileNotFound));
  EXPECT_EQ(files.Erase("A"), Status(kErrFileNotFound));
  EXPECT_EQ(files.Exists("A", exists), Status::Ok());
  EXPECT_FALSE(exists);
  files.SetContents("A", Bytes({1}));
  files.SetContents("B", Bytes({2}));
  EXPECT_EQ(files.Rename("A", "B"), Status(kErrOs)) << "rename never replaces";
  EXPECT_EQ(files.Rename("A", "C"), Status::Ok());
  EXPECT_EQ(files.Names(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(files.Erase("B"), Status::Ok());
  files.Reboot();
  EXPECT_EQ(files.Names(), (std::vector<std::string>{"A", "B"})) << "no folder commit: both undone";
  EXPECT_EQ(files.Rename("A", "C"), Status::Ok());
  EXPECT_EQ(files.Erase("B"), Status::Ok());
  // Names one file but commits the folder's changes as a whole, so the erasure of B lasts along
  // with the rename to C.
  EXPECT_EQ(files.CommitFolder("C"), Status::Ok());
  EXPECT_EQ(files.folder_commits(), 1u);
  files.Reboot();
  EXPECT_EQ(files.Names(), std::vector<std::string>{"C"}) << "committed, both stand";
}

// A new name lasts once the folder is committed, or its file is (the first commit of a
// created file commits its folder, as the POSIX services do); a power cut keeps a prefix
// of the changes not committed, never a later one without an earlier.
TEST(FaultFilesTest, DirectoryChangesLastOnceTheFolderIsCommitted) {
  {
    FaultFiles files;
    auto made = MustCreate(files, "N");
    files.SetContents("OLD", Bytes({1}));
    ASSERT_EQ(files.Rename("OLD", "MOVED"), Status::Ok());
    // Commits only N's file, yet the rename of another file lasts too, because this first commit
    // takes the folder with it.
    ASSERT_EQ(made->Commit(), Status::Ok());
    files.Reboot();
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"MOVED", "N"}));
  }
  std::set<std::vector<std::string>> seen;
  // Two renames are pending, so a prefix of 0, 1 or 2 of them leaves A, B or C. Comparing the
  // whole set also rules out an empty folder or two names at once.
  for (uint32_t seed = 0; seed < 32; ++seed) {
    FaultFiles files;
    files.SetContents("A", Bytes({1}));
    ASSERT_EQ(files.Rename("A", "B"), Status::Ok());
    ASSERT_EQ(files.Rename("B", "C"), Status::Ok());
    files.Reboot(RebootMode::kKeepSomeUnsynced, seed);
    seen.insert(files.Names());
  }
  EXPECT_EQ(seen, (std::set<std::vector<std::string>>{{"A"}, {"B"}, {"C"}}));
}

// LimitSpace is a small file system: a write past it stores what fits and gives 10075;
// what a truncation or an erasure gives back can be written again.
TEST(FaultFilesTest, ALimitedDiskTakesWhatFitsAndReportsTheRest) {
  FaultFiles files;
  files.LimitSpace(10);
  auto file = MustCreate(files, "F");
  EXPECT_EQ(Write(*file, 0, Bytes({1, 2, 3, 4, 5, 6})), Status::Ok());
  uint64_t free = 0, volume = 0;
  ASSERT_EQ(files.FreeSpace("F", free, volume), Status::Ok());
  EXPECT_EQ(free, 4u);
  // Bytes 4 and 5 are overwritten and need no space; four more fill the disk up to 10. So six of
  // the eight are stored and two are dropped.
  EXPECT_EQ(Write(*file, 4, Bytes({7, 7, 7, 7, 7, 7, 7, 7})), Status(kErrShortWrite));
  EXPECT_EQ(files.Contents("F"), Bytes({1, 2, 3, 4, 7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(Write(*file, 0, Bytes({9, 9})), Status::Ok()) << "inside the file: no new space";
  auto other = MustCreate(files, "G");
  EXPECT_EQ(Write(*other, 0, Bytes({1})), Status(kErrShortWrite));
  EXPECT_TRUE(files.Contents("G").empty());
  // Gives back two of the ten bytes, which is why two of the next three fit in G.
  ASSERT_EQ(file->Truncate(8), Status::Ok());
  EXPECT_EQ(Write(*other, 0, Bytes({1, 2, 3})), Status(kErrShortWrite));
  EXPECT_EQ(files.Contents("G"), Bytes({1, 2}));
}

TEST(FaultFilesTest, TwoOpensShareOneImageAndClosedOrReadOnlyFilesRefuseWrites) {
  FaultFiles files;
  auto writer = MustCreate(files, "F");
  std::unique_ptr<File> reader;
  // Opened read-only and before the write, yet it sees the bytes without a commit. Refusing a
  // write here gives a different error from a closed handle.
  ASSERT_EQ(files.Open("F", true, reader), Status::Ok());
  ASSERT_EQ(Write(*writer, 0, Bytes({5, 6})), Status::Ok());
  std::vector<uint8_t> out(2);
  EXPECT_EQ(reader->ReadAt(0, out), Status::Ok());
  EXPECT_EQ(out, Bytes({5, 6}));
  EXPECT_EQ(Write(*reader, 0, Bytes({1})), Status(kErrOs));
  EXPECT_EQ(writer->Close(), Status::Ok());
  EXPECT_EQ(Write(*writer, 0, Bytes({1})), Status(kErrInvalidHandle));
  EXPECT_EQ(writer->Close(), Status(kErrInvalidHandle));
}

TEST(FaultFilesTest, PowerCutKeepsTheKthWriteAndDropsEverythingAfter) {
  FaultFiles files;
  auto file = MustCreate(files, "F");
  ASSERT_EQ(Write(*file, 0, Bytes({1})), Status::Ok());
  ASSERT_EQ(file->Commit(), Status::Ok());
  // The 2 and the 3 use up the count. Both come before the cut but are never committed while there
  // is power, so the reboot drops them as well.
  files.CutPowerAfterWrites(2);
  EXPECT_EQ(Write(*file, 1, Bytes({2})), Status::Ok());
  EXPECT_FALSE(files.PowerIsCut());
  EXPECT_EQ(Write(*file, 2, Bytes({3})), Status::Ok());
  EXPECT_TRUE(files.PowerIsCut());
  EXPECT_EQ(file->Commit(), Status::Ok()) << "the dying machine still reports success";
  EXPECT_EQ(Write(*file, 3, Bytes({4})), Status::Ok());
  EXPECT_EQ(file->Truncate(0), Status::Ok());
  EXPECT_EQ(file->Commit(), Status::Ok());
  // Directory changes after the cut are lost too: LATE is gone after the reboot and F is back, its
  // name having lasted since its first commit.
  auto late = MustCreate(files, "LATE");
  EXPECT_EQ(files.Erase("F"), Status::Ok());

  files.Reboot(RebootMode::kDropUnsynced);
  EXPECT_FALSE(files.PowerIsCut());
  EXPECT_EQ(files.Names(), std::vector<std::string>{"F"});
  EXPECT_EQ(files.Contents("F"), Bytes({1})) << "only the committed write survives";
  EXPECT_EQ(Write(*file, 0, Bytes({9})), Status(kErrInvalidHandle)) << "handles die at reboot";
}

TEST(FaultFilesTest, CommittedWritesSurviveAPowerCut) {
  FaultFiles files;
  auto file = MustCreate(files, "F");
  // The truncation is the third counted write, so the first commit falls before the cut and the
  // second after it.
  files.CutPowerAfterWrites(3);
  ASSERT_EQ(Write(*file, 0, Bytes({1})), Status::Ok());
  ASSERT_EQ(Write(*file, 1, Bytes({2})), Status::Ok());
  ASSERT_EQ(file->Commit(), Status::Ok());
  ASSERT_EQ(file->Truncate(1), Status::Ok());
  ASSERT_EQ(file->Commit(), Status::Ok());
  files.Reboot(RebootMode::kDropUnsynced);
  EXPECT_EQ(files.Contents("F"), Bytes({1, 2})) << "the commit after the cut is lost";
}

// A commit makes durable what the machine sees: the writes since the last commit, a
// shortening among them, and a write the power cut kept from the disk when the faults
// are cleared without a reboot.
TEST(FaultFilesTest, ACommitMakesDurableWhatTheMachineSees) {
  FaultFiles files;
  auto file = MustCreate(files, "F");
  ASSERT_EQ(Write(*file, 0, Bytes({1, 2, 3, 4})), Status::Ok());
  ASSERT_EQ(file->Commit(), Status::Ok());
  // The file goes from 1 2 3 4 to 1 2 7 8 9, is cut to 1 2 7 8, and then becomes 5 2 7 8, which
  // the next commit makes durable.
  ASSERT_EQ(Write(*file, 2, Bytes({7, 8, 9})), Status::Ok());
  ASSERT_EQ(file->Truncate(4), Status::Ok());
  ASSERT_EQ(Write(*file, 0, Bytes({5})), Status::Ok());
  ASSERT_EQ(file->Commit(), Status::Ok());
  // With 0 the power is gone at once, so the 6 is seen by the machine but doesn't reach the disk.
  // After ClearFaults, the last commit must carry it along with the 0.
  files.CutPowerAfterWrites(0);
  EXPECT_EQ(Write(*file, 4, Bytes({6})), Status::Ok());
  files.ClearFaults();
  ASSERT_EQ(Write(*file, 1, Bytes({0})), Status::Ok());
  ASSERT_EQ(file->Commit(), Status::Ok());
  files.Reboot(RebootMode::kDropUnsynced);
  EXPECT_EQ(files.Contents("F"), Bytes({5, 0, 7, 8, 6}));
}

TEST(FaultFilesTest, KeepSomeUnsyncedKeepsSubsetsOfTheUnsyncedWrites) {
  std::set<std::vector<uint8_t>> seen;
  for (uint32_t seed = 0; seed < 64; ++seed) {
    FaultFiles files;
    files.SetContents("F", Bytes({0, 0, 0}));
    std::unique_ptr<File> file;
    ASSERT_EQ(files.Open("F", false, file), Status::Ok());
    // Each write has its own byte and a nonzero value over zeros, so the bytes left show which
    // writes were kept. Three independent writes give 2 * 2 * 2 = 8 outcomes.
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(Write(*file, i, Bytes({i + 1})), Status::Ok());
    }
    files.CutPowerAfterWrites(0);
    files.Reboot(RebootMode::kKeepSomeUnsynced, seed);
    std::vector<uint8_t> after = files.Contents("F");
    // Stops the test on a wrong size, since the loop below indexes three bytes.
    ASSERT_EQ(after.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(after[i] == 0 || after[i] == i + 1) << "each byte is old or written";
    }
    seen.insert(after);
  }
  EXPECT_EQ(seen.size(), 8u) << "every subset of three writes occurs, prefixes or not";
}

TEST(FaultFilesTest, ScopedFaultFilesIsWhatTheStoreUses) {
  {
    ScopedFaultFiles scoped;
    EXPECT_EQ(&Files(), &*scoped);
    std::unique_ptr<File> file;
    EXPECT_EQ(Files().Create("X", file), Status::Ok());
    EXPECT_TRUE(scoped->Has("X"));
  }
  // Made after the block has ended the first one's life, so Files() must now give this instance,
  // and X must not carry over.
  ScopedFaultFiles next;
  EXPECT_EQ(&Files(), &*next);
  EXPECT_FALSE(next->Has("X")) << "each fault layer is a machine of its own";
}

}  // namespace
}  // namespace store
