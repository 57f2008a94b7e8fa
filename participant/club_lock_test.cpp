/*
 * These tests set ClubLock objects against each other on small files in a temporary directory,
 * within one process and across a fork. Where a child process takes part, it reports through a
 * pipe once it has the lock, so that the parent's attempt cannot come too early. Expected refusals
 * take the full kPatience, since Acquire keeps trying until then.
 */
#include "participant/club_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace participant {
namespace {

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

class ClubLockTest : public ::testing::Test {
 protected:
  // The name has no extension; ClubLock adds DAT and SAV itself.
  std::string Name() const { return dir_.File("Arch"); }
  std::string File(const char* name) const { return dir_.File(name); }
  testing_support::TempDir dir_;
};

TEST_F(ClubLockTest, SecondHolderIsRefusedUntilTheFirstReleases) {
  Touch(File("Arch.DAT"));
  ClubLock first;
  ASSERT_EQ(first.Acquire(Name()), ClubLock::Outcome::kHeld) << first.message();
  ClubLock second;  // another open file description conflicts like another process
  EXPECT_EQ(second.Acquire(Name()), ClubLock::Outcome::kInUse);
  EXPECT_NE(second.message().find("Arch.DAT is in use by another program"), std::string::npos)
      << second.message();
  EXPECT_FALSE(second.held());
  first.Release();
  EXPECT_EQ(second.Acquire(Name()), ClubLock::Outcome::kHeld);
}

TEST_F(ClubLockTest, AnotherProcessHoldingTheDataFileRefusesUsAndItsEndFreesIt) {
  Touch(File("Arch.DAT"));
  int ready[2], finish[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(finish), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ClubLock lock;
    const char ok = lock.Acquire(Name()) == ClubLock::Outcome::kHeld ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(finish[0], &c, 1);
    // _exit skips destructors and exit handlers, so the child neither removes the temporary
    // directory it shares with the parent nor runs the test program's ending. The lock ends with
    // the process.
    _exit(0);
  }
  char ok = 0;
  // Blocks until the child has written its answer, so its lock is in place before the parent
  // tries.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  ClubLock mine;
  EXPECT_EQ(mine.Acquire(Name()), ClubLock::Outcome::kInUse);
  (void)!write(finish[1], "x", 1);
  int status = 0;
  // Once the child has been waited for, its descriptors are closed, and the next Acquire must
  // succeed.
  waitpid(child, &status, 0);
  EXPECT_EQ(mine.Acquire(Name()), ClubLock::Outcome::kHeld) << mine.message();
  for (int fd : {ready[0], ready[1], finish[0], finish[1]}) close(fd);
}

// A program that holds the lock for a moment (serve reading, a command ending) does not
// refuse the next one: it is tried again for a short while.
TEST_F(ClubLockTest, ALockHeldForAMomentIsWaitedFor) {
  Touch(File("Arch.DAT"));
  // The child holds the lock exclusive in both passes, so a shared request has to wait just as an
  // exclusive one does.
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "stations" : "single-user");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ClubLock lock;
      const char ok = lock.Acquire(Name()) == ClubLock::Outcome::kHeld ? 'y' : 'n';
      (void)!write(ready[1], &ok, 1);
      // 60 ms is well inside the 300 ms of kPatience, yet longer than the 10 ms between tries, so
      // the parent normally needs several.
      usleep(60 * 1000);
      _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    ClubLock mine;
    EXPECT_EQ(mine.Acquire(Name(), shared), ClubLock::Outcome::kHeld) << mine.message();
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
  }
}

TEST_F(ClubLockTest, StaysExclusiveWhileARebuildReplacesTheDataFile) {
  Touch(File("Arch.DAT"));
  ClubLock holder;
  ASSERT_EQ(holder.Acquire(Name()), ClubLock::Outcome::kHeld);
  // The rebuild's steps: data file renamed to the save file, a new data file made.
  std::filesystem::rename(File("Arch.DAT"), File("Arch.SAV"));
  ClubLock other;
  EXPECT_EQ(other.Acquire(Name()), ClubLock::Outcome::kInUse) << "the save file is still ours";
  Touch(File("Arch.DAT"));
  // The new data file is not locked by the holder yet, so other gets that one first and is refused
  // at the save file. Acquire then gives the data file back, which lets the Refresh below lock it.
  EXPECT_EQ(other.Acquire(Name()), ClubLock::Outcome::kInUse);
  ASSERT_EQ(holder.Refresh(), ClubLock::Outcome::kHeld) << holder.message();
  // With the save file gone, the lock that Refresh took is the one thing left to refuse other.
  std::filesystem::remove(File("Arch.SAV"));
  EXPECT_EQ(other.Acquire(Name()), ClubLock::Outcome::kInUse) << "the new data file is ours too";
  holder.Release();
  EXPECT_EQ(other.Acquire(Name()), ClubLock::Outcome::kHeld);
}

TEST_F(ClubLockTest, NoFilesYetMeansNothingToLock) {
  ClubLock lock;
  EXPECT_EQ(lock.Acquire(Name()), ClubLock::Outcome::kHeld);
  // kHeld here means that nothing stood in the way; held() tells whether any file is really
  // locked.
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace participant
