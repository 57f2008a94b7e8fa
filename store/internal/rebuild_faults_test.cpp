// A rebuild that fails, or that the power stops, loses nothing: the next open refuses
// the fileblock (or finds it complete), and the next rebuild recovers every live record
// of the original data file with all its keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/isam.h"
#include "testing/fault_files.h"
#include "store/internal/rebuild.h"
#include "store/internal/rebuild_test_support.h"
#include "testing/participant_records.h"

namespace {

using testing_support::ExpectHolds;
using testing_support::MakeParticipant;
using testing_support::Record;
using testing_support::RebuildParticipants;

// The original fileblock: `count` participants, a few slots deleted, and as the last
// record one whose name repeats an earlier one (dropped by every rebuild). Only its
// files are kept; each run starts from them on a fresh in-memory disk.
struct Original {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  std::vector<Record> survivors;  // the live records a rebuild keeps, in order
  std::vector<uint8_t> report;    // the message file every rebuild from it writes

  explicit Original(uint32_t count) {
    store::ScopedFaultFiles disk;
    std::vector<Record> records;
    for (uint32_t i = 0; i < count; ++i) records.push_back(MakeParticipant(i));
    records.push_back(records[1]);
    records.back()[60] = 1;  // differs from the first beyond its keys
    std::set<RecordRef> deleted;
    for (RecordRef ref = 3; ref <= static_cast<RecordRef>(count); ref += 37) deleted.insert(ref);
    testing_support::MakeDataFile("Arch", records, deleted);
    survivors = testing_support::LiveRecords(records, deleted);
    survivors.pop_back();
    const std::string key = testing_support::ParticipantLikeKey(records.back(), 1);
    std::string text = "Key " + key + "\nwith Number 1 duplicate!\nDump follows\n";
    report.assign(text.begin(), text.end());
    report.insert(report.end(), records.back().begin(), records.back().end());
    for (const std::string& name : disk->Names()) files.emplace_back(name, disk->Contents(name));
  }

  void LayOut(store::FaultFiles& disk) const {
    for (const auto& [name, bytes] : files) disk.SetContents(name, bytes);
  }
};

class RebuildFaultTest : public ::testing::Test {
 protected:
  // Eight buffers: pages are written back while duplicates are taken out of the indexes,
  // not only at the end. Small record blocks and sort memory: the copy, the passes over
  // the records and the key sort cross their boundaries (the sort writes runs to its
  // scratch file), so that faults fall among those calls too.
  void SetUp() override {
    StartRecordStore(0, (1 << 30) | 10000, 0);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    store::SetRebuildBuffersForTesting(4096, 8 << 10);
  }
  void TearDown() override {
    store::SetRebuildBuffersForTesting(0, 0);
    StopRecordStore();
  }

  static bool OpenSucceeds() {
    Fileblock* fb = nullptr;
    FileblockOpen(fb, "Arch", false, false, false, false);
    if (!IsamSuccess) return false;
    FileblockClose(fb);
    return true;
  }

  // Counts the calls of one kind that a clean rebuild of the original makes.
  static uint64_t CallsOfCleanRebuild(const Original& original, uint64_t (store::FaultFiles::*calls)() const) {
    store::ScopedFaultFiles disk;
    original.LayOut(*disk);
    disk->ResetCounters();
    RebuildParticipants("Arch");
    EXPECT_TRUE(IsamSuccess) << IsamError;
    return ((*disk).*calls)();
  }

  // One run per cut point k: the power goes after the k-th write of the rebuild; the
  // machine comes back with what was committed (and, in the second mode, some of what
  // was not). A fileblock that then opens holds everything; the next rebuild recovers
  // everything.
  static void CutAtEvery(int step, store::RebootMode mode) {
    const Original original(300);
    const uint64_t writes = CallsOfCleanRebuild(original, &store::FaultFiles::writes);
    ASSERT_GT(writes, 30u) << "cut points in every step: the copy, the runs, the trees (written by windows of slots)";
    for (uint64_t k = 1; k <= writes + 1; k += static_cast<uint64_t>(step)) {
      SCOPED_TRACE(testing::Message() << "power cut after write " << k << " of " << writes);
      store::ScopedFaultFiles disk;
      original.LayOut(*disk);
      disk->CutPowerAfterWrites(static_cast<int>(k));
      RebuildParticipants("Arch");
      disk->Reboot(mode, static_cast<uint32_t>(k));
      if (OpenSucceeds()) ExpectHolds("Arch", original.survivors, -1);
      RebuildParticipants("Arch");
      ASSERT_TRUE(IsamSuccess) << "rebuild after the cut: " << IsamError;
      ExpectHolds("Arch", original.survivors, -1);
      EXPECT_EQ(disk->Contents("Arch.MSG"), original.report);
      // The working files the cut left are gone with the rebuild after it.
      EXPECT_EQ(disk->Names(), (std::vector<std::string>{"Arch.DAT", "Arch.IX", "Arch.MSG"}));
      if (::testing::Test::HasFailure()) return;
    }
  }
};

TEST_F(RebuildFaultTest, FailedCallAtAnyPointLeavesAFileblockTheOpenRefuses) {
  const Original original(200);  // index 1's keys go to disk in two runs
  struct Kind {
    const char* what;
    uint64_t (store::FaultFiles::*calls)() const;
    void (store::FaultFiles::*arm)(int, store::Fault);
    store::Fault fault;
  };
  const Kind kinds[] = {
      {"write I/O error", &store::FaultFiles::writes, &store::FaultFiles::FailWrite, store::Fault::kIoError},
      {"disk full", &store::FaultFiles::writes, &store::FaultFiles::FailWrite, store::Fault::kDiskFull},
      {"read I/O error", &store::FaultFiles::reads, &store::FaultFiles::FailRead, store::Fault::kIoError},
      {"short read", &store::FaultFiles::reads, &store::FaultFiles::FailRead, store::Fault::kShortRead},
      {"commit", &store::FaultFiles::commits, &store::FaultFiles::FailCommit, store::Fault::kIoError},
  };
  for (const Kind& kind : kinds) {
    const uint64_t calls = CallsOfCleanRebuild(original, kind.calls);
    ASSERT_GT(calls, 0u) << kind.what;
    for (uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << kind.what << " at call " << n << " of " << calls);
      store::ScopedFaultFiles disk;
      original.LayOut(*disk);
      ((*disk).*kind.arm)(static_cast<int>(n), kind.fault);
      RebuildParticipants("Arch");
      ASSERT_FALSE(IsamSuccess);
      disk->ClearFaults();
      EXPECT_FALSE(OpenSucceeds()) << "opened after failing";
      RebuildParticipants("Arch");
      ASSERT_TRUE(IsamSuccess) << "rebuild after the failure: " << IsamError;
      ExpectHolds("Arch", original.survivors, -1);
      EXPECT_EQ(disk->Contents("Arch.MSG"), original.report);
      if (HasFailure()) return;
    }
  }
}

TEST_F(RebuildFaultTest, FailedOpenOrCreateLeavesAFileblockTheOpenRefuses) {
  const Original original(20);
  for (int n = 1;; ++n) {
    SCOPED_TRACE(testing::Message() << "open or create " << n);
    ASSERT_LT(n, 50) << "a failed open was never reported";
    store::ScopedFaultFiles disk;
    original.LayOut(*disk);
    disk->FailOpen(n, store::Fault::kIoError);
    RebuildParticipants("Arch");
    if (IsamSuccess) break;  // the rebuild opens fewer files than n
    disk->ClearFaults();
    EXPECT_FALSE(OpenSucceeds()) << "opened after failing";
    RebuildParticipants("Arch");
    ASSERT_TRUE(IsamSuccess) << "rebuild after the failure: " << IsamError;
    ExpectHolds("Arch", original.survivors, -1);
  }
}

class RebuildPowerCutTest : public RebuildFaultTest {};

TEST_F(RebuildPowerCutTest, SampleOfCutPointsLosesNothing) {
  CutAtEvery(2, store::RebootMode::kDropUnsynced);
  CutAtEvery(3, store::RebootMode::kKeepSomeUnsynced);
}

// A rebuild that reported success is on the device whole: the new index under its name,
// the save file gone, nothing left under a working name, whatever the power does next.
TEST_F(RebuildPowerCutTest, AFinishedRebuildStandsAfterAPowerCut) {
  const Original original(100);
  for (const store::RebootMode mode : {store::RebootMode::kDropUnsynced, store::RebootMode::kKeepSomeUnsynced}) {
    store::ScopedFaultFiles disk;
    original.LayOut(*disk);
    RebuildParticipants("Arch");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    disk->CutPowerAfterWrites(0);
    disk->Reboot(mode, 7);
    EXPECT_EQ(disk->Names(), (std::vector<std::string>{"Arch.DAT", "Arch.IX", "Arch.MSG"}));
    ExpectHolds("Arch", original.survivors, 1);  // the duplicate's slot
  }
}

class CampaignRebuildPowerCut : public RebuildFaultTest {};

TEST_F(CampaignRebuildPowerCut, EveryCutPointLosesNothing) {
  CutAtEvery(1, store::RebootMode::kDropUnsynced);
}

TEST_F(CampaignRebuildPowerCut, EveryCutPointWithSomeUnsyncedWritesLosesNothing) {
  CutAtEvery(1, store::RebootMode::kKeepSomeUnsynced);
}

}  // namespace
