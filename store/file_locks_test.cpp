// Byte-range locks and the no-follow open of the file services, on the system's files and
// on the in-memory ones alike: the store's stations rely on the two behaving the same.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "testing/fault_files.h"
#include "store/file_services.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

enum class Kind { kPosix, kMemory };

// Runs each TEST_P body once per Kind. GoogleTest builds a new fixture for every run, so neither
// files nor locks carry over from one test to the next.
class FileLocksTest : public ::testing::TestWithParam<Kind> {
 protected:
  FileServices& files() { return GetParam() == Kind::kPosix ? PosixFiles() : memory_; }
  // The system's files need a path inside the temporary folder; the in-memory ones take the bare
  // name.
  std::string Name(const std::string& name) const {
    return GetParam() == Kind::kPosix ? dir_.File(name) : name;
  }
  // A second call with the same name opens the same file again as a separate File, and so as a
  // separate lock holder. The check is an EXPECT because ASSERT cannot be used in a function that
  // returns a value; the result may therefore be null after a failure.
  std::unique_ptr<File> OpenNew(const std::string& name) {
    std::unique_ptr<File> f;
    bool created = false;
    EXPECT_TRUE(files().OpenOrCreateNoFollow(Name(name), false, f, created).ok());
    return f;
  }

  // A member, so that it outlives the File objects local to a test body.
  FaultFiles memory_;
  testing_support::TempDir dir_;
};

TEST_P(FileLocksTest, TwoFilesOfOneFileExcludeEachOtherAsTheirKindsSay) {
  auto a = OpenNew("lock");
  auto b = OpenNew("lock");
  ASSERT_TRUE(a && b);
  struct Case {
    LockKind first, second;
    bool conflicts;
  };
  const Case cases[] = {
      {LockKind::kShared, LockKind::kShared, false},
      {LockKind::kShared, LockKind::kExclusive, true},
      {LockKind::kExclusive, LockKind::kShared, true},
      {LockKind::kExclusive, LockKind::kExclusive, true},
  };
  // Each round has to start with no locks held, or the kinds of the round before would decide the
  // outcome.
  for (const Case& c : cases) {
    ASSERT_TRUE(a->Lock(4096, 1, c.first).ok());
    bool free = true;
    ASSERT_TRUE(b->TestLock(4096, 1, c.second, free).ok());
    EXPECT_EQ(free, !c.conflicts);
    // TestLock took nothing, so this call meets the same locks and must agree with its answer.
    const Status got = b->Lock(4096, 1, c.second);
    EXPECT_EQ(got.code(), c.conflicts ? kErrLockedElsewhere : 0);
    // A neighbouring byte is another range: it never conflicts.
    EXPECT_TRUE(b->Lock(4097, 1, LockKind::kExclusive).ok());
    ASSERT_TRUE(a->Unlock(4096, 1).ok());
    // Two bytes, to cover both 4096 and 4097. In a conflicting round b holds only 4097, and giving
    // up a range not held is no error.
    ASSERT_TRUE(b->Unlock(4096, 2).ok());
  }
}

TEST_P(FileLocksTest, ALockChangesKindInPlaceAndEndsWithItsFile) {
  auto a = OpenNew("lock");
  auto b = OpenNew("lock");
  ASSERT_TRUE(a->Lock(10, 1, LockKind::kExclusive).ok());
  EXPECT_EQ(b->Lock(10, 1, LockKind::kShared).code(), kErrLockedElsewhere);
  // Exclusive to shared without letting go: a reader may join, a writer still may not.
  ASSERT_TRUE(a->Lock(10, 1, LockKind::kShared).ok());
  EXPECT_TRUE(b->Lock(10, 1, LockKind::kShared).ok());
  EXPECT_EQ(b->Lock(10, 1, LockKind::kExclusive).code(), kErrLockedElsewhere);
  // Leaves a as the only holder of byte 10, so that the locks taken after its Close show that
  // Close ended them.
  ASSERT_TRUE(b->Unlock(10, 1).ok());
  // Closing ends every lock of the File, as the death of its process does.
  ASSERT_TRUE(a->Lock(20, 5, LockKind::kExclusive).ok());
  ASSERT_TRUE(a->Close().ok());
  // Until the Close, a held byte 10 shared and bytes 20 to 24 exclusively; 22 lies in the middle
  // of that range.
  EXPECT_TRUE(b->Lock(10, 1, LockKind::kExclusive).ok());
  EXPECT_TRUE(b->Lock(22, 1, LockKind::kExclusive).ok());
  auto c = OpenNew("lock");
  b.reset();  // destroyed without Close: its locks end too
  // The range 10 to 29 spans both bytes b held, 10 and 22, so one lock left behind would refuse
  // it.
  EXPECT_TRUE(c->Lock(10, 20, LockKind::kExclusive).ok());
}

TEST_P(FileLocksTest, AReadOnlyFileTakesSharedLocksOnly) {
  // Only makes the file, since a read-only open does not; it holds no lock.
  auto writer = OpenNew("lock");
  std::unique_ptr<File> reader;
  ASSERT_TRUE(files().Open(Name("lock"), true, reader).ok());
  EXPECT_TRUE(reader->Lock(1, 1, LockKind::kShared).ok());
  // Byte 2 is held by nobody, so the refusal comes from the read-only open and is kErrLockFailed,
  // not kErrLockedElsewhere.
  EXPECT_EQ(reader->Lock(2, 1, LockKind::kExclusive).code(), kErrLockFailed);
}

TEST_P(FileLocksTest, OpenOrCreateMakesTheFileOnceAndKeepsWhatItHolds) {
  std::unique_ptr<File> f;
  bool created = false;
  ASSERT_TRUE(files().OpenOrCreateNoFollow(Name("side"), false, f, created).ok());
  EXPECT_TRUE(created);
  const uint8_t bytes[] = {7, 8, 9};
  ASSERT_TRUE(f->WriteAt(0, bytes).ok());
  ASSERT_TRUE(f->Close().ok());
  ASSERT_TRUE(files().OpenOrCreateNoFollow(Name("side"), false, f, created).ok());
  // The variable still held true from the first call, so the call itself has to clear it.
  EXPECT_FALSE(created);
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(size).ok());
  // Three bytes show that the second call opened the file and did not empty it.
  EXPECT_EQ(size, 3u);
  // Read-only: a missing file is not made.
  EXPECT_EQ(files().OpenOrCreateNoFollow(Name("absent"), true, f, created).code(), kErrFileNotFound);
}

TEST_P(FileLocksTest, PausesMoveTheClockOn) {
  const uint64_t before = files().NowMicros();
  files().Pause(2000);
  // Only the lower bound is checked, as a real sleep may last longer than asked.
  EXPECT_GE(files().NowMicros() - before, 2000u);
}

INSTANTIATE_TEST_SUITE_P(Both, FileLocksTest, ::testing::Values(Kind::kPosix, Kind::kMemory),
                         [](const auto& kind) { return kind.param == Kind::kPosix ? "Posix" : "Memory"; });

TEST(PosixFileLocks, OpenOrCreateFollowsNoLinkAndMakesTheFileItsOwnersOnly) {
  testing_support::TempDir dir;
  // The link dangles on purpose: a call that followed it would create its target, which the check
  // for "elsewhere" would find.
  std::filesystem::create_symlink(dir.File("elsewhere"), dir.File("link"));
  std::unique_ptr<File> f;
  bool created = false;
  EXPECT_FALSE(PosixFiles().OpenOrCreateNoFollow(dir.File("link"), false, f, created).ok());
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));
  ASSERT_TRUE(PosixFiles().OpenOrCreateNoFollow(dir.File("made"), false, f, created).ok());
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("made").c_str(), &st), 0);
  // The mask drops the file type bits; 0600 is read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FaultFileLocks, FailLockAndRebootEndLocksAsAMachineWould) {
  FaultFiles files;
  std::unique_ptr<File> a, b;
  bool created = false;
  ASSERT_TRUE(files.OpenOrCreateNoFollow("l", false, a, created).ok());
  files.FailLock(1);
  EXPECT_EQ(a->Lock(0, 1, LockKind::kShared).code(), kErrLockFailed);
  // The injected failure hit one call only, so the same File can lock now.
  ASSERT_TRUE(a->Lock(0, 1, LockKind::kExclusive).ok());
  ASSERT_TRUE(a->Commit().ok());  // a new name outlives a reboot once committed
  files.Reboot();
  ASSERT_TRUE(files.Open("l", false, b).ok());
  // The lock of a was exclusive and a was never closed, so only the reboot can have ended it.
  EXPECT_TRUE(b->Lock(0, 1, LockKind::kExclusive).ok());
  // b holds the byte now, yet the dead handle is what gets reported, not the conflict.
  EXPECT_EQ(a->Lock(0, 1, LockKind::kShared).code(), kErrInvalidHandle);
}

}  // namespace
}  // namespace store
