/*
 * Checks that the public locking calls refuse bad use with the right error: a store not started, a
 * null handle, a key number out of range. The first calls must come before StoreSession is
 * constructed, or the not-started error could not appear.
 */
#include <gtest/gtest.h>

#include "store/errors.h"
#include "testing/fault_files.h"
#include "store/isam.h"
#include "testing/store_session.h"

namespace store {
namespace {

TEST(Locking, CallsMakeTheCommonChecks) {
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
  // One index was created, so 0 and 2 lie just either side of the single valid number.
  for (int key : {0, 2}) {
    IndexChangedElsewhere(fb, key);
    EXPECT_EQ(IsamError, kErrBadKeyNumber) << key;
  }
  FileblockClose(fb);
}

}  // namespace
}  // namespace store
