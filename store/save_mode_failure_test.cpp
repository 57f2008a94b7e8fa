// Failed operations in Save mode: an I/O error at any write or commit of a journaled call
// makes it report its "undone" error, and leaves the files and the in-memory counts as
// before the call, so that the same call then succeeds as if nothing had happened.
#include <gtest/gtest.h>

#include "store/save_mode_test_support.h"

namespace store::save_test {
namespace {

constexpr size_t kSnapshotEvery = 30;

Workload FailureWorkload() { return MakeWorkload({{110, 80}, {40, 20}}); }

const Reference& SharedReference() {
  static FaultFiles* files = new FaultFiles;  // kept for the life of the test program
  static const Reference reference = [] {
    SetFileServices(files);
    Reference r = RunReference(*files, FailureWorkload(), kSnapshotEvery, kSmallPool);
    SetFileServices(nullptr);
    return r;
  }();
  return reference;
}

int16_t UndoneError(CallKind kind) {
  switch (kind) {
    case CallKind::kRecordInsert: return kErrInsertUndone;
    case CallKind::kRecordRemove: return kErrRemoveUndone;
    case CallKind::kIndexInsert: return kErrIndexInsertUndone;
    case CallKind::kIndexRemove: return kErrIndexRemoveUndone;
  }
  return 0;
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

// Fails the n-th write (or commit) of call j; returns what went wrong, or "".
std::string FailAt(const Reference& r, size_t j, Target target, int n) {
  ScopedFaultFiles files;
  WorkloadState state;
  Fileblock* fb = ReplayUpTo(*files, r, j, state, kSmallPool);
  if (fb == nullptr) return "cannot reach the call: " + N(IsamError);
  Counts before = CountsOf(fb);
  static const Fault kWriteFaults[] = {Fault::kIoError, Fault::kDiskFull, Fault::kNotReady};
  if (target == Target::kWrite) {
    files->FailWrite(n, kWriteFaults[n % 3]);
  } else {
    files->FailCommit(n, n % 2 == 0 ? Fault::kIoError : Fault::kNotReady);
  }
  std::string problem;
  const Call& call = r.calls[j];
  if (RunCall(fb, call, state)) {
    problem = "the call succeeded";
  } else if (IsamError != UndoneError(call.kind)) {
    problem = "error " + N(IsamError) + " instead of " + N(UndoneError(call.kind));
  } else if (IsamErrorKind() != 3) {
    problem = "error kind " + N(IsamErrorKind());
  } else if (Digest(Picture(kName)) != r.digest[j]) {
    problem = "the files changed:\n" + Picture(kName);
  } else if (!(CountsOf(fb) == before)) {
    problem = "the counts in memory changed";
  } else if (files->Contents(WithExtension(kName, "DIA")).size() > 1) {
    problem = "the journal was not emptied";
  } else {
    files->ClearFaults();
    if (!RunCall(fb, call, state)) {
      problem = "the call failed again: " + N(IsamError);
    } else if (Digest(Picture(kName)) != r.digest[j + 1]) {
      problem = "the call done again gave another state:\n" + Picture(kName);
    }
  }
  FileblockClose(fb);
  StopRecordStore();
  return problem;
}

void RunFailures(size_t step) {
  const Reference& r = SharedReference();
  ASSERT_EQ(r.error, "");
  size_t runs = 0, failures = 0;
  for (size_t j = 0; j < r.calls.size(); j += step) {
    int writes = static_cast<int>(r.writes_to[j] - r.writes_from[j]);
    int commits = static_cast<int>(r.commits_to[j] - r.commits_from[j]);
    for (Target target : {Target::kWrite, Target::kCommit}) {
      int last = target == Target::kWrite ? writes : commits;
      for (int n = 1; n <= last; ++n) {
        std::string problem = FailAt(r, j, target, n);
        ++runs;
        if (!problem.empty() && ++failures <= 5) {
          ADD_FAILURE() << (target == Target::kWrite ? "write " : "commit ") << n << " of call "
                        << j << " failed: " << problem;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0u);
  std::printf("[ failed operations ] %zu runs, %zu wrong\n", runs, failures);
}

TEST(SaveModeFailure, SampleOfFailedWritesAndCommitsIsUndone) { RunFailures(23); }

TEST(CampaignSaveModeFailure, EveryWriteAndCommitOfEveryCallIsUndone) { RunFailures(1); }

// When the undo itself fails, 10180 stands, the journal keeps its records, the fileblock
// takes no further change, and the next open replays the journal.
TEST(SaveModeFailure, FailedUndoLeavesTheJournalForTheNextOpen) {
  const Reference& r = SharedReference();
  ASSERT_EQ(r.error, "");
  size_t j = 0;  // an IndexInsert that writes several pages
  while (j < r.calls.size() &&
         (r.calls[j].kind != CallKind::kIndexInsert || r.writes_to[j] - r.writes_from[j] < 5)) {
    ++j;
  }
  ASSERT_LT(j, r.calls.size());
  int writes = static_cast<int>(r.writes_to[j] - r.writes_from[j]);
  int commits = static_cast<int>(r.commits_to[j] - r.commits_from[j]);

  ScopedFaultFiles files;
  WorkloadState state;
  Fileblock* fb = ReplayUpTo(*files, r, j, state, kSmallPool);
  ASSERT_NE(fb, nullptr);
  // The last write empties the journal; when it fails the call is undone, and the undo's
  // commit of the index file (the call's last commit) fails in turn.
  files->FailWrite(writes, Fault::kIoError);
  files->FailCommit(commits, Fault::kIoError);
  EXPECT_FALSE(RunCall(fb, r.calls[j], state));
  EXPECT_EQ(IsamError, kErrReplayFailed);
  EXPECT_EQ(IsamErrorKind(), 4);
  EXPECT_GT(files->Contents(WithExtension(kName, "DIA")).size(), 1u);

  files->ClearFaults();
  EXPECT_FALSE(RunCall(fb, r.calls[j], state)) << "no change while the journal waits";
  EXPECT_EQ(IsamError, kErrReplayFailed);
  FileblockClose(fb);
  StopRecordStore();
  files->Reboot(RebootMode::kDropUnsynced);

  StartRecordStore(0, kSmallPool, 0);
  FileblockOpen(fb, kName, false, false, true, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(files->Contents(WithExtension(kName, "DIA")).size(), 1u);
  EXPECT_EQ(Digest(Picture(kName)), r.digest[j]);
  EXPECT_TRUE(RunCall(fb, r.calls[j], state)) << IsamError;
  EXPECT_EQ(Digest(Picture(kName)), r.digest[j + 1]);
  FileblockClose(fb);
  StopRecordStore();
}

}  // namespace
}  // namespace store::save_test
