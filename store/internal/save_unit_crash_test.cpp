// Crash proof of Save-mode units: participants added, changed and deleted, each as one
// unit, with an 8-buffer pool (pages are evicted and the journal committed in the middle
// of units). The power is cut after one write, the machine reboots (losing unsynced
// writes, or keeping some of them), and the fileblock, reopened in Save mode, must open
// (no rebuild asked for) clean with every participant whole: exactly the state before
// or after the unit.
//
// A changed participant whose cut falls after its rewritten record reached the disk and
// before the emptied journal did is found by the reopen new under its old keys: the
// reopen finishes the change, and the state is the one after the unit. The campaign
// must meet such cuts in both reboot modes.
#include <gtest/gtest.h>

#include <cstdio>

#include "store/internal/save_unit_test_support.h"

namespace store::unit_test {
namespace {

constexpr size_t kSnapshotEvery = 40;

// Adds enough participants for every index to split its root, changes many (some more
// than once, some only outside their keys), deletes most (merges, roots collapsing),
// adds again (freed slots and pages reused, several pages from a free chain in one
// call), changes and deletes again.
UnitWorkload CrashWorkload() { return MakeUnitWorkload({{150, 60, 110}, {80, 30, 40}}); }

const UnitReference& SharedReference() {
  static const UnitReference reference =
      RunUnitReferenceInMemory(CrashWorkload(), kSnapshotEvery, kSmallPool);
  return reference;
}

struct CutPoint {
  size_t unit;
  uint64_t write;  // counted from the open at the unit's snapshot
};

std::vector<CutPoint> AllCutPoints(const UnitReference& r) {
  std::vector<CutPoint> points;
  for (size_t j = 0; j < r.units.size(); ++j) {
    for (uint64_t k = r.writes_from[j] + 1; k <= r.writes_to[j]; ++k) points.push_back({j, k});
  }
  return points;
}

// What went wrong after a cut, or "". finished: the reopen finished a changed
// participant that the cut left new under its old keys.
std::string CrashAt(const UnitReference& r, CutPoint cut, RebootMode mode, uint32_t seed,
                    bool& finished) {
  finished = false;
  ScopedFaultFiles files;
  const size_t s = r.snapshot_of[cut.unit];
  Fileblock* fb = save_test::OpenAtSnapshot(*files, r.snapshots[s], kSmallPool);
  if (fb == nullptr) return "the snapshot does not open: " + N(IsamError);
  files->CutPowerAfterWrites(static_cast<int>(cut.write));
  UnitState state = r.states[s];
  for (size_t i = r.snapshots[s].call; i <= cut.unit; ++i) {
    if (files->PowerIsCut()) return "the power went before unit " + N(static_cast<int64_t>(i));
    RunUnit(fb, r.units[i], state);
  }
  if (!files->PowerIsCut()) return "the power did not go in the unit: not deterministic";
  FileblockClose(fb);
  StopRecordStore();
  files->Reboot(mode, seed);
  const bool journaled = files->Contents(std::string(kName) + ".DIA").size() > 1;

  StartRecordStore(0, kSmallPool, 0);
  FileblockOpen(fb, kName, false, false, true, false);
  const int16_t opened = IsamError;
  if (IsamSuccess) FileblockClose(fb);
  StopRecordStore();
  if (opened != 0) return "the reopen failed: " + N(opened);
  VerifyReport report = VerifyFileblock(kName);
  if (!report.clean()) {
    return "verifier: " + (report.findings.empty() ? std::string("cannot read") : report.findings[0]);
  }
  StartRecordStore(0, kSmallPool, 0);
  Participants now = ReadParticipants(kName);
  StopRecordStore();
  if (!now.problem.empty()) return now.problem;
  const uint64_t digest = Digest(Picture(kName));
  if (digest != r.digest[cut.unit] && digest != r.digest[cut.unit + 1]) {
    // A finished change holds what the unit holds; its pages may lie otherwise.
    if (r.units[cut.unit].kind != UnitKind::kModify || Contents(now) != r.contents[cut.unit + 1]) {
      return "the state is neither before nor after the unit:\n" + Picture(kName);
    }
  }
  // A journal with records replays to the state before the unit: after it, only a
  // finished change.
  finished = journaled && digest != r.digest[cut.unit] && Contents(now) == r.contents[cut.unit + 1] &&
             Contents(now) != r.contents[cut.unit];
  return "";
}

void RunCampaign(size_t step, bool both_modes) {
  const UnitReference& r = SharedReference();
  ASSERT_EQ(r.error, "");
  SetReplayKeyCheck(KeyBuilder());
  const std::vector<CutPoint> points = AllCutPoints(r);
  size_t tried = 0, failures = 0;
  size_t finished[2] = {0, 0};  // by reboot mode: changes the reopen finished
  for (size_t i = 0; i < points.size(); i += step) {
    for (int m = 0; m < (both_modes ? 2 : 1); ++m) {
      const bool keep = both_modes ? m == 1 : (i / step) % 2 == 1;
      const RebootMode mode = keep ? RebootMode::kKeepSomeUnsynced : RebootMode::kDropUnsynced;
      bool done = false;
      const std::string problem = CrashAt(r, points[i], mode, static_cast<uint32_t>(i), done);
      ++tried;
      finished[keep ? 1 : 0] += done ? 1 : 0;
      if (!problem.empty() && ++failures <= 5) {
        ADD_FAILURE() << "cut at write " << points[i].write << " of unit " << points[i].unit
                      << (keep ? " (some unsynced writes kept)" : " (unsynced writes lost)") << ": "
                      << problem;
      }
    }
  }
  SetReplayKeyCheck(nullptr);
  EXPECT_EQ(failures, 0u);
  // Every cut right after a changed record's write, with the emptied journal lost, is a
  // change the reopen finishes: the campaign must meet them, the sample too.
  EXPECT_GT(finished[0] + finished[1], 0u);
  if (both_modes) {
    EXPECT_GT(finished[0], 0u) << "with the unsynced writes lost";
    EXPECT_GT(finished[1], 0u) << "with some of them kept";
  }
  std::printf("[ cut points ] %zu of %zu writes tried in %zu units, %zu runs, %zu failed, "
              "%zu changed participants finished by the reopen (%zu, %zu by reboot mode)\n",
              (points.size() + step - 1) / step, points.size(), r.units.size(), tried, failures,
              finished[0] + finished[1], finished[0], finished[1]);
}

TEST(SaveUnitCrash, WorkloadReachesEveryKindOfTreeChange) {
  const UnitReference& r = SharedReference();
  ASSERT_EQ(r.error, "");
  const save_test::Events& e = r.events;
  EXPECT_GE(e.root_splits, 2 * kKeys);
  EXPECT_GE(e.root_collapses, kKeys);
  EXPECT_GT(e.merges, 0);
  EXPECT_GT(e.redistributions, 0);
  EXPECT_GT(e.page_reuses, 0);
  EXPECT_GT(e.multi_page_reuses, 0);
  EXPECT_GT(e.slot_reuses, 0);
  std::printf("[ workload ] %zu units: %d root splits, %d root collapses, %d merges, "
              "%d redistributions, %d page reuses (%d of several pages), %d slot reuses\n",
              r.units.size(), e.root_splits, e.root_collapses, e.merges, e.redistributions,
              e.page_reuses, e.multi_page_reuses, e.slot_reuses);
}

TEST(SaveUnitCrash, SampleOfCutPointsLeavesEveryParticipantWhole) { RunCampaign(37, false); }

TEST(CampaignSaveUnitCrash, EveryCutPointInBothRebootModesLeavesEveryParticipantWhole) {
  RunCampaign(1, true);
}

}  // namespace
}  // namespace store::unit_test
