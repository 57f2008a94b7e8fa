// Failed operations in Save mode: an I/O error at any write or commit of a journaled call
// makes it report its "undone" error, and leaves the files and the in-memory counts as
// before the call, so that the same call then succeeds as if nothing had happened.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "store/internal/save_mode_test_support.h"

namespace store::save_test {
namespace {

constexpr size_t kSnapshotEvery = 30;

// Passes every call on to the fault layer, except that the n-th write from now (WriteAt
// or Truncate, counted as the fault layer counts them) does nothing and gives `error`.
// The fault layer's own write faults are all failures; a write refused with an error of
// the expected kind (a file or path that went missing, 9903 or 9900) must be undone too.
class WriteErrorFiles : public FileServices {
 public:
  explicit WriteErrorFiles(FaultFiles& inner) : inner_(inner) { SetFileServices(this); }
  ~WriteErrorFiles() override { SetFileServices(&inner_); }
  WriteErrorFiles(const WriteErrorFiles&) = delete;
  WriteErrorFiles& operator=(const WriteErrorFiles&) = delete;

  void FailWrite(int n, int16_t error) {
    in_ = n;
    error_ = error;
  }
  void Clear() { in_ = 0; }

  Status Create(const std::string& name, std::unique_ptr<File>& out) override {
    return Wrap(inner_.Create(name, out), out);
  }
  Status Open(const std::string& name, bool read_only, std::unique_ptr<File>& out) override {
    return Wrap(inner_.Open(name, read_only, out), out);
  }
  Status Erase(const std::string& name) override { return inner_.Erase(name); }
  Status Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  Status Exists(const std::string& name, bool& exists) override {
    return inner_.Exists(name, exists);
  }

 private:
  class Wrapped : public File {
   public:
    Wrapped(WriteErrorFiles& owner, std::unique_ptr<File> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* got) override {
      return inner_->ReadAt(offset, out, got);
    }
    Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
      return owner_.Fires() ? Status(owner_.error_) : inner_->WriteAt(offset, data);
    }
    Status Size(uint64_t& size) override { return inner_->Size(size); }
    Status Truncate(uint64_t size) override {
      return owner_.Fires() ? Status(owner_.error_) : inner_->Truncate(size);
    }
    Status Commit() override { return inner_->Commit(); }
    Status Close() override { return inner_->Close(); }

   private:
    WriteErrorFiles& owner_;
    std::unique_ptr<File> inner_;
  };

  Status Wrap(Status opened, std::unique_ptr<File>& out) {
    if (opened.ok()) out = std::make_unique<Wrapped>(*this, std::move(out));
    return opened;
  }
  bool Fires() { return in_ > 0 && --in_ == 0; }

  FaultFiles& inner_;
  int in_ = 0;
  int16_t error_ = 0;
};

Workload FailureWorkload() { return MakeWorkload({{110, 80}, {40, 20}}); }

const Reference& SharedReference() {
  static const Reference reference = RunReferenceInMemory(FailureWorkload(), kSnapshotEvery, kSmallPool);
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

// kExpectedError: the write is refused with an error of kind expected (9903 or 9900).
enum class Target { kWrite, kCommit, kExpectedError };

// Fails the n-th write (or commit) of call j; returns what went wrong, or "".
std::string FailAt(const Reference& r, size_t j, Target target, int n) {
  ScopedFaultFiles files;
  WriteErrorFiles refusing(*files);
  WorkloadState state;
  Fileblock* fb = ReplayUpTo(*files, r, j, state, kSmallPool);
  if (fb == nullptr) return "cannot reach the call: " + N(IsamError);
  Counts before = CountsOf(fb);
  static const Fault kWriteFaults[] = {Fault::kIoError, Fault::kDiskFull, Fault::kNotReady};
  if (target == Target::kWrite) {
    files->FailWrite(n, kWriteFaults[n % 3]);
  } else if (target == Target::kExpectedError) {
    refusing.FailWrite(n, n % 2 == 0 ? kErrFileNotFound : kErrPathNotFound);
  } else {
    files->FailCommit(n, n % 2 == 0 ? Fault::kIoError : Fault::kNotReady);
  }
  std::string problem;
  const Call& call = r.calls[j];
  if (RunCall(fb, call, state)) {
    problem = "the call succeeded";
  } else if (IsamError != UndoneError(call.kind)) {
    problem = "error " + N(IsamError) + " instead of " + N(UndoneError(call.kind));
  } else if (IsamErrorKind() != ErrorKind::kUndone) {
    problem = "error kind " + std::string(ErrorKindName(IsamErrorKind()));
  } else if (Digest(Picture(kName)) != r.digest[j]) {
    problem = "the files changed:\n" + Picture(kName);
  } else if (!(CountsOf(fb) == before)) {
    problem = "the counts in memory changed";
  } else if (files->Contents(WithExtension(kName, "DIA")).size() > 1) {
    problem = "the journal was not emptied";
  } else {
    files->ClearFaults();
    refusing.Clear();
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

void RunFailures(size_t step, std::initializer_list<Target> targets) {
  const Reference& r = SharedReference();
  ASSERT_EQ(r.error, "");
  size_t runs = 0, failures = 0;
  for (size_t j = 0; j < r.calls.size(); j += step) {
    int writes = static_cast<int>(r.writes_to[j] - r.writes_from[j]);
    int commits = static_cast<int>(r.commits_to[j] - r.commits_from[j]);
    for (Target target : targets) {
      int last = target == Target::kCommit ? commits : writes;
      for (int n = 1; n <= last; ++n) {
        std::string problem = FailAt(r, j, target, n);
        ++runs;
        if (!problem.empty() && ++failures <= 5) {
          ADD_FAILURE() << (target == Target::kCommit ? "commit " : "write ") << n << " of call "
                        << j << " failed: " << problem;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0u);
  std::printf("[ failed operations ] %zu runs, %zu wrong\n", runs, failures);
}

TEST(SaveModeFailure, SampleOfFailedWritesAndCommitsIsUndone) {
  RunFailures(23, {Target::kWrite, Target::kCommit});
}

// An error of the expected kind in the middle of an operation is a failure like any
// other: the operation is undone and reports its "undone" error, never success.
TEST(SaveModeFailure, SampleOfWritesRefusedWithExpectedErrorsIsUndone) {
  RunFailures(23, {Target::kExpectedError});
}

TEST(CampaignSaveModeFailure, EveryWriteAndCommitOfEveryCallIsUndone) {
  RunFailures(1, {Target::kWrite, Target::kCommit, Target::kExpectedError});
}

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
  EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kFailure);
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
