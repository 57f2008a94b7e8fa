// A real process, killed with SIGKILL in the middle of a Save-mode workload on real files,
// leaves a fileblock that reopens clean in a state the workload passed through.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "store/internal/save_mode_test_support.h"
#include "store/verifier.h"
#include "testing/temp_dir.h"

namespace store::save_test {
namespace {

// The first calls only build a fileblock worth crashing: they run outside Save mode,
// which gives the same files without a commit per call.
constexpr size_t kBuiltNormally = 1200;

// The child: runs the workload on real files and reports each finished call on `progress`.
[[noreturn]] void RunChild(const std::string& name, const Workload& calls, int progress) {
  StartRecordStore(0, 10000, 0);
  FileblockCreate(name, kRecordLength, kKeys, kDefinitions);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  WorkloadState state;
  for (size_t j = 0; IsamSuccess && j < calls.size(); ++j) {
    if (j == kBuiltNormally) {
      FileblockClose(fb);
      if (IsamSuccess) FileblockOpen(fb, name, false, false, true, false);
      if (!IsamSuccess) break;
    }
    if (!RunCall(fb, calls[j], state)) break;
    uint32_t done = static_cast<uint32_t>(j + 1);
    if (write(progress, &done, sizeof done) != sizeof done) break;
  }
  for (;;) pause();  // waits for the kill; never ends on its own
}

TEST(SaveModeKill, KilledProcessLeavesAFileblockThatReopensCleanAtACallBoundary) {
  Workload calls = MakeWorkload({{200, 100}, {100, 0}});
  std::vector<uint64_t> states;  // states[j]: after the first j calls
  {
    ScopedFaultFiles files;
    Reference r = RunReference(*files, calls, calls.size(), kSmallPool);
    ASSERT_EQ(r.error, "");
    states = r.digest;
  }
  testing_support::TempDir dir;
  std::string name = dir.File(kName);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    RunChild(name, calls, pipe_ends[1]);
  }
  close(pipe_ends[1]);
  // Kill it a little after it began its Save-mode calls, inside some call.
  uint32_t done = 0;
  while (done < kBuiltNormally + 60 && read(pipe_ends[0], &done, sizeof done) == sizeof done) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  uint32_t last = done;
  while (read(pipe_ends[0], &last, sizeof last) == sizeof last) {
  }
  close(pipe_ends[0]);
  ASSERT_LT(last, calls.size()) << "the child finished before the kill";
  ASSERT_GE(last, kBuiltNormally) << "the child stopped before its Save-mode calls";

  StartRecordStore(0, 10000, 0);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, true, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  FileblockClose(fb);
  StopRecordStore();
  VerifyReport report = VerifyFileblock(name);
  EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "unreadable" : report.findings[0]);
  // The child reports a call after it returned, so the kill came in call last + 1 (or
  // between its end and the report).
  uint64_t now = Digest(Picture(name));
  EXPECT_TRUE(now == states[last] || now == states[last + 1])
      << "killed after call " << last << ", the files hold neither the state before nor after "
      << "the next call";
  std::printf("[ killed ] after %u of %zu calls\n", last, calls.size());
}

}  // namespace
}  // namespace store::save_test
