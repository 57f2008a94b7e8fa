/*
 * Checks that the shared-operation calls succeed without touching a file, and that they still
 * refuse bad use. The first test makes the calls on an open fileblock and counts file traffic; the
 * second provokes the errors for a store not started, a null handle and a key number out of range.
 */
#include <gtest/gtest.h>

#include "store/errors.h"
#include "store/fault_files.h"
#include "store/isam.h"
#include "testing/store_session.h"

namespace store {
namespace {

TEST(Locking, EveryRequestIsAcceptedWithoutEffect) {
  testing_support::StoreSession session;
  ScopedFaultFiles files;
  FileblockCreate("Arch", 40, 1, std::vector<KeyDefinition>{{4, false}});
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "Arch", false, false, false, /*shared=*/true);
  ASSERT_TRUE(IsamSuccess);
  EXPECT_EQ(Station, 0);
  // Creating and opening the fileblock do file work of their own, so counting starts after them.
  files->ResetCounters();
  EXPECT_FALSE(NetworkInUse());
  EXPECT_FALSE(FileblockShared(fb));
  EXPECT_FALSE(FileblockLocked(fb));
  EXPECT_FALSE(FileblockReadLocked(fb));
  FileblockReadLock(fb);
  FileblockUnlock(fb);
  StoreLockAll();
  EXPECT_TRUE(IsamSuccess);
  StoreUnlockAll();
  EXPECT_FALSE(IndexChangedElsewhere(fb, 1));
  // The call returns false when refused too; only IsamSuccess shows that key 1 was accepted.
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(files->reads() + files->writes() + files->commits(), 0u);
  FileblockClose(fb);
}

TEST(Locking, CallsMakeTheCommonChecks) {
  // Must run before the session below exists, while the store is not started.
  EXPECT_FALSE(NetworkInUse());
  EXPECT_EQ(IsamError, kErrNotStarted);
  StoreLockAll();
  EXPECT_EQ(IsamError, kErrNotStarted);
  testing_support::StoreSession session;
  ScopedFaultFiles files;
  EXPECT_FALSE(FileblockShared(nullptr));
  EXPECT_EQ(IsamError, kErrBadHandle);
  FileblockCreate("Arch", 40, 1, std::vector<KeyDefinition>{{4, false}});
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "Arch", false, false, false, false);
  // The fileblock has one index, so 0 and 2 lie just outside the valid range.
  for (int key : {0, 2}) {
    IndexChangedElsewhere(fb, key);
    EXPECT_EQ(IsamError, kErrBadKeyNumber) << key;
  }
  FileblockClose(fb);
}

}  // namespace
}  // namespace store
