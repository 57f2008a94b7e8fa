// Failed units: an I/O error, a full disk or a device that is not ready at any write or
// commit of a participant's unit (in its calls, where the 8-buffer pool evicts pages, or
// at its end) undoes the whole unit: the unit reports an "undone" error, the files and
// the counts in memory are as before the unit, the journal is empty, and the same unit
// then goes through as if nothing had happened.
#include <gtest/gtest.h>

#include <cstdio>

#include "store/internal/save_unit_test_support.h"

namespace store::unit_test {
namespace {

constexpr size_t kSnapshotEvery = 25;

UnitWorkload FailureWorkload() { return MakeUnitWorkload({{110, 40, 80}, {40, 20, 20}}); }

const UnitReference& SharedReference() {
  static const UnitReference reference =
      RunUnitReferenceInMemory(FailureWorkload(), kSnapshotEvery, kSmallPool);
  return reference;
}

struct Counts {
  int32_t records, deleted;
  std::array<int32_t, kKeys> keys;
  bool operator==(const Counts&) const = default;
};

Counts CountsOf(Fileblock* fb) {
  Counts c{RecordCount(fb), DeletedRecordCount(fb), {}};
  for (int k = 1; k <= kKeys; ++k) c.keys[k - 1] = KeyCount(fb, k);
  return c;
}

enum class Target { kWrite, kCommit };

// Fails the n-th write (or commit) of unit j; returns what went wrong, or "".
std::string FailAt(const UnitReference& r, size_t j, Target target, int n) {
  ScopedFaultFiles files;
  UnitState state;
  Fileblock* fb = ReplayUnitsUpTo(*files, r, j, state, kSmallPool);
  if (fb == nullptr) return "cannot reach the unit: " + N(IsamError);
  const Counts before = CountsOf(fb);
  files->ResetCounters();
  static const Fault kWriteFaults[] = {Fault::kIoError, Fault::kDiskFull, Fault::kNotReady};
  if (target == Target::kWrite) {
    files->FailWrite(n, kWriteFaults[n % 3]);
  } else {
    files->FailCommit(n, n % 2 == 0 ? Fault::kIoError : Fault::kNotReady);
  }
  std::string problem;
  const int16_t error = RunUnit(fb, r.units[j], state);
  if (error == 0) {
    problem = "the unit succeeded";
  } else if (ErrorKindOf(error) != ErrorKind::kUndone) {
    problem = "error " + N(error) + " of kind " + ErrorKindName(ErrorKindOf(error));
  } else if (Digest(Picture(kName)) != r.digest[j]) {
    problem = "the files changed:\n" + Picture(kName);
  } else if (!(CountsOf(fb) == before)) {
    problem = "the counts in memory changed";
  } else if (files->Contents(WithExtension(kName, "DIA")).size() > 1) {
    problem = "the journal was not emptied";
  } else {
    files->ClearFaults();
    if (const int16_t again = RunUnit(fb, r.units[j], state); again != 0) {
      problem = "the unit failed again: " + N(again);
    } else if (Digest(Picture(kName)) != r.digest[j + 1]) {
      problem = "the unit done again gave another state:\n" + Picture(kName);
    }
  }
  FileblockClose(fb);
  StopRecordStore();
  return problem;
}

// The writes and commits of unit j, counted from the end of the unit before it.
std::pair<int, int> WritesAndCommits(const UnitReference& r, size_t j) {
  return {static_cast<int>(r.writes_to[j] - r.writes_from[j]),
          static_cast<int>(r.commits_to[j] - r.commits_from[j])};
}

void RunFailures(size_t step) {
  const UnitReference& r = SharedReference();
  ASSERT_EQ(r.error, "");
  size_t runs = 0, failures = 0;
  for (size_t j = 0; j < r.units.size(); j += step) {
    const auto [writes, commits] = WritesAndCommits(r, j);
    for (Target target : {Target::kWrite, Target::kCommit}) {
      const int last = target == Target::kCommit ? commits : writes;
      for (int n = 1; n <= last; ++n) {
        const std::string problem = FailAt(r, j, target, n);
        ++runs;
        if (!problem.empty() && ++failures <= 5) {
          ADD_FAILURE() << (target == Target::kCommit ? "commit " : "write ") << n << " of unit " << j
                        << " failed: " << problem;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0u);
  std::printf("[ failed units ] %zu runs, %zu wrong\n", runs, failures);
}

TEST(SaveUnitFailure, SampleOfFailedWritesAndCommitsUndoesTheWholeUnit) { RunFailures(17); }

TEST(CampaignSaveUnitFailure, EveryWriteAndCommitOfEveryUnitUndoesTheWholeUnit) { RunFailures(1); }

}  // namespace
}  // namespace store::unit_test
