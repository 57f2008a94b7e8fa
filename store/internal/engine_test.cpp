// Closing at the end of the program: each case runs in a child process that ends in its
// own way; the parent then looks at the files the child left.
#include "store/internal/engine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "store/errors.h"
#include "store/isam.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

using testing_support::FileBytes;

// Opens the fileblock and leaves one added record unsaved (UpdateFlag 1 on disk).
void StartWithAnUnsavedChange(const std::string& name) {
  StartRecordStore(0, 10000, 0);
  FileblockCreate(name, 30, 0, {});
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  std::vector<uint8_t> record(30, 0);
  RecordRef ref = 0;
  RecordInsert(fb, ref, record);
  if (!IsamSuccess) _exit(90);
}

// What the next program finds: 0 when the fileblock opens, else the error number.
int16_t OpenError(const std::string& name) {
  testing_support::StoreSession session;
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  int16_t error = IsamError;
  if (fb != nullptr) {
    EXPECT_EQ(RecordCount(fb), 1);
    FileblockClose(fb);
  }
  return error;
}

TEST(ClosingAtExitDeathTest, ANormalExitClosesEveryOpenFileblock) {
  testing_support::TempDir dir;
  const std::string name = dir.File("Arch");
  EXPECT_EXIT(
      {
        StartWithAnUnsavedChange(name);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(FileBytes(dir.File("Arch.DAT"))[20], 0);
  EXPECT_EQ(OpenError(name), 0);
}

TEST(ClosingAtExitDeathTest, ATerminationSignalClosesAtTheNextPollThenEndsTheProcess) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    testing_support::TempDir dir;
    const std::string name = dir.File("Arch");
    EXPECT_EXIT(
        {
          StartWithAnUnsavedChange(name);
          raise(sig);
          // The handler only noted the signal; nothing was closed inside it.
          if (PendingTerminationSignal() != sig) _exit(91);
          if (FileBytes(name + ".DAT")[20] != 1) _exit(92);
          TerminateForPendingSignal();
          _exit(93);
        },
        ::testing::KilledBySignal(sig), "");
    EXPECT_EQ(OpenError(name), 0);
  }
}

TEST(ClosingAtExitDeathTest, ASignalWithNothingOpenEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        StartRecordStore(0, 10000, 0);
        raise(SIGTERM);
        _exit(94);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// A program that never polls still ends on the second signal; its fileblock then stays
// unclean, and the next open says so.
TEST(ClosingAtExitDeathTest, ASecondSignalEndsTheProcessAtOnce) {
  testing_support::TempDir dir;
  const std::string name = dir.File("Arch");
  EXPECT_EXIT(
      {
        StartWithAnUnsavedChange(name);
        raise(SIGTERM);
        raise(SIGTERM);
        _exit(95);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(OpenError(name), kErrNotClosed);
}

volatile std::sig_atomic_t earlier_handler_saw = 0;

// A console that installed its handler first and ends the program with exit() at its
// next key wait: it still hears of the signal, and the exit closes the fileblocks.
TEST(ClosingAtExitDeathTest, AHandlerInstalledEarlierStillHearsOfTheSignal) {
  testing_support::TempDir dir;
  const std::string name = dir.File("Arch");
  EXPECT_EXIT(
      {
        signal(SIGTERM, [](int sig) { earlier_handler_saw = sig; });
        StartWithAnUnsavedChange(name);
        raise(SIGTERM);
        if (earlier_handler_saw != SIGTERM || PendingTerminationSignal() != SIGTERM) _exit(97);
        std::exit(128 + SIGTERM);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EQ(OpenError(name), 0);
}

TEST(ClosingAtExitDeathTest, AnIgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        StartRecordStore(0, 10000, 0);
        raise(SIGHUP);
        if (PendingTerminationSignal() != 0) _exit(96);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace store
