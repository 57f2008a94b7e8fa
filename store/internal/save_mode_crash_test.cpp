// Crash proof of Save mode: the power is cut at one write of a workload of participant
// adds and deletes, the machine reboots (losing unsynced writes, or keeping some), and
// the fileblock, reopened in Save mode, must be clean and hold exactly the state before
// or after the store call that was interrupted.
#include <gtest/gtest.h>

#include <algorithm>

#include "store/internal/save_mode_test_support.h"
#include "store/verifier.h"

namespace store::save_test {
namespace {

constexpr size_t kSnapshotEvery = 60;

// Adds enough participants for every index to split its root, deletes most of them (merges
// and a collapse of each root back to one page), adds again (freed slots and pages reused,
// two pages from a free chain in one call when a root splits again), deletes again.
Workload CrashWorkload() { return MakeWorkload({{150, 110}, {80, 40}}); }

const Reference& SharedReference() {
  static const Reference reference = RunReferenceInMemory(CrashWorkload(), kSnapshotEvery, kSmallPool);
  return reference;
}

struct CutPoint {
  size_t call;
  uint64_t write;  // counted from the open at the call's snapshot
};

std::vector<CutPoint> AllCutPoints(const Reference& r) {
  std::vector<CutPoint> points;
  for (size_t j = 0; j < r.calls.size(); ++j) {
    for (uint64_t k = r.writes_from[j] + 1; k <= r.writes_to[j]; ++k) points.push_back({j, k});
  }
  return points;
}

// Cuts the power at one write, reboots and checks the reopened fileblock. Returns an
// empty string when all is well, else what went wrong.
std::string CrashAt(const Reference& r, CutPoint cut, RebootMode mode, uint32_t seed) {
  ScopedFaultFiles files;
  const Snapshot& s = r.snapshots[r.snapshot_of[cut.call]];
  Fileblock* fb = OpenAtSnapshot(*files, s, kSmallPool);
  if (fb == nullptr) return "the snapshot does not open: " + N(IsamError);
  files->CutPowerAfterWrites(static_cast<int>(cut.write));
  WorkloadState state = s.state;
  for (size_t i = s.call; i <= cut.call; ++i) {
    if (files->PowerIsCut()) return "the power went before call " + N(i) + ": not deterministic";
    RunCall(fb, r.calls[i], state);
  }
  if (!files->PowerIsCut()) return "the power did not go in the call: not deterministic";
  FileblockClose(fb);
  StopRecordStore();
  files->Reboot(mode, seed);

  StartRecordStore(0, kSmallPool, 0);
  FileblockOpen(fb, kName, false, false, true, false);
  if (!IsamSuccess) {
    StopRecordStore();
    return "reopen after the crash failed: " + N(IsamError);
  }
  FileblockClose(fb);
  StopRecordStore();
  if (!IsamSuccess) return "close after the crash failed: " + N(IsamError);
  VerifyReport report = VerifyFileblock(kName);
  if (!report.clean()) {
    return "verifier: " + (report.findings.empty() ? std::string("cannot read") : report.findings[0]);
  }
  uint64_t now = Digest(Picture(kName));
  if (now != r.digest[cut.call] && now != r.digest[cut.call + 1]) {
    return "the state is neither before nor after the call:\n" + Picture(kName);
  }
  return "";
}

void RunCampaign(size_t step, bool both_modes) {
  const Reference& r = SharedReference();
  ASSERT_EQ(r.error, "");
  std::vector<CutPoint> points = AllCutPoints(r);
  size_t tried = 0, failures = 0;
  for (size_t i = 0; i < points.size(); i += step) {
    for (int m = 0; m < 2; ++m) {
      bool keep = both_modes ? m == 1 : (i / step) % 2 == 1;
      if (!both_modes && m == 1) break;
      RebootMode mode = keep ? RebootMode::kKeepSomeUnsynced : RebootMode::kDropUnsynced;
      std::string problem = CrashAt(r, points[i], mode, static_cast<uint32_t>(i));
      ++tried;
      if (!problem.empty() && ++failures <= 5) {
        ADD_FAILURE() << "cut at write " << points[i].write << " of call " << points[i].call
                      << (keep ? " (some unsynced writes kept)" : " (unsynced writes lost)")
                      << ": " << problem;
      }
    }
  }
  EXPECT_EQ(failures, 0u);
  std::printf("[ cut points ] %zu of %zu writes tried in %zu calls, %zu runs, %zu failed\n",
              (points.size() + step - 1) / step, points.size(), r.calls.size(), tried, failures);
}

TEST(SaveModeCrash, WorkloadReachesEveryKindOfTreeChange) {
  // The reference run itself: every call succeeds, and the workload changes the trees in
  // every way the proof must cover.
  const Reference& r = SharedReference();
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.digest.size(), r.calls.size() + 1);
  const Events& e = r.events;
  EXPECT_GE(e.root_splits, 2 * kKeys);
  EXPECT_GE(e.root_collapses, kKeys);
  EXPECT_GT(e.merges, 0);
  EXPECT_GT(e.redistributions, 0);
  EXPECT_GT(e.page_reuses, 0);
  EXPECT_GT(e.multi_page_reuses, 0);
  EXPECT_GT(e.slot_reuses, 0);
  std::printf("[ workload ] %zu calls: %d root splits, %d root collapses, %d merges, "
              "%d redistributions, %d page reuses (%d of several pages), %d slot reuses\n",
              r.calls.size(), e.root_splits, e.root_collapses, e.merges, e.redistributions,
              e.page_reuses, e.multi_page_reuses, e.slot_reuses);
}

TEST(SaveModeCrash, SampleOfCutPointsRecovers) { RunCampaign(50, false); }

TEST(CampaignSaveModeCrash, EveryCutPointRecoversInBothRebootModes) { RunCampaign(1, true); }

}  // namespace
}  // namespace store::save_test
