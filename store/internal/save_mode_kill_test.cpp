// A real process, killed with SIGKILL in the middle of a Save-mode workload on real files,
// leaves a fileblock that reopens clean in a state the workload passed through.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <chrono>
#include <thread>

#include "store/internal/save_mode_test_support.h"
#include "store/internal/save_unit_test_support.h"
#include "testing/store_session.h"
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

namespace store::unit_test {
namespace {

// The first units add participants outside Save mode; the rest change them, each change
// a Save-mode unit of the application's shape (the rewrite, then its keys replaced).
constexpr size_t kAddedNormally = 300;

[[noreturn]] void RunUnitChild(const std::string& name, const UnitWorkload& units, int progress) {
  StartRecordStore(0, 10000, 0);
  FileblockCreate(name, kRecordLength, kKeys, kKeyDefinitions);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  UnitState state;
  for (size_t j = 0; IsamSuccess && j < units.size(); ++j) {
    if (j == kAddedNormally) {
      FileblockClose(fb);
      if (IsamSuccess) FileblockOpen(fb, name, false, false, true, false);
      if (!IsamSuccess) break;
    }
    if (RunUnit(fb, units[j], state) != 0) break;
    uint32_t done = static_cast<uint32_t>(j + 1);
    if (write(progress, &done, sizeof done) != sizeof done) break;
  }
  for (;;) pause();
}

// contents[j]: the participants after the first j units, as records.
std::vector<std::vector<std::vector<uint8_t>>> ContentsAfterEachUnit(const UnitWorkload& units) {
  std::vector<std::vector<std::vector<uint8_t>>> contents(1);
  std::map<uint32_t, int> versions;
  for (const UnitOp& op : units) {
    if (op.kind == UnitKind::kAdd) versions[op.participant] = 0;
    if (op.kind == UnitKind::kModify) versions[op.participant] = op.version;
    if (op.kind == UnitKind::kDelete) versions.erase(op.participant);
    std::vector<std::vector<uint8_t>> live;
    for (const auto& [p, version] : versions) live.push_back(ParticipantVersion(p, version));
    std::sort(live.begin(), live.end());
    contents.push_back(std::move(live));
  }
  return contents;
}

// A real process changing participants in Save mode, killed with SIGKILL `kills` times
// at random moments: every next open goes through with no rebuild asked for, and gives
// the participants whole as they were before or after the change in flight. A kill in
// a change's last commit leaves its record new under its old keys, which the open
// finishes; the kills that fell there are counted.
void KillModifies(int kills, int changes, uint32_t seed) {
  const UnitWorkload units = MakeUnitWorkload({{static_cast<int>(kAddedNormally), changes, 0}});
  const auto contents = ContentsAfterEachUnit(units);
  std::mt19937 random(seed);
  int finished = 0;
  for (int k = 0; k < kills; ++k) {
    const uint32_t at = kAddedNormally + static_cast<uint32_t>(random()) % static_cast<uint32_t>(units.size() - kAddedNormally - 50);
    const std::chrono::microseconds delay(random() % 2000);
    SCOPED_TRACE(::testing::Message() << "kill " << k << " after " << at << " units and " << delay.count() << " us");
    testing_support::TempDir dir;
    const std::string name = dir.File(kName);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_ends[0]);
      RunUnitChild(name, units, pipe_ends[1]);
    }
    close(pipe_ends[1]);
    uint32_t done = 0;
    while (done < at && read(pipe_ends[0], &done, sizeof done) == sizeof done) {
    }
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    uint32_t last = done;
    while (read(pipe_ends[0], &last, sizeof last) == sizeof last) {
    }
    close(pipe_ends[0]);
    ASSERT_GE(last, kAddedNormally);
    ASSERT_LT(last, units.size()) << "the child finished before the kill";

    const bool journaled = testing_support::FileBytes(dir.File("Arch.DIA")).size() > 1;
    SetReplayKeyCheck(KeyBuilder());
    StartRecordStore(0, 10000, 0);
    Fileblock* fb = nullptr;
    FileblockOpen(fb, name, false, false, true, false);
    EXPECT_TRUE(IsamSuccess) << "the open after the kill asks for a rebuild: " << IsamError;
    if (IsamSuccess) FileblockClose(fb);
    const Participants now = ReadParticipants(name);
    StopRecordStore();
    SetReplayKeyCheck(nullptr);
    const VerifyReport report = VerifyFileblock(name);
    EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "unreadable" : report.findings[0]);
    EXPECT_EQ(now.problem, "");
    const auto held = Contents(now);
    EXPECT_TRUE(held == contents[last] || held == contents[last + 1])
        << "killed after unit " << last << ": neither the participants before nor after the next change";
    if (journaled && held == contents[last + 1] && held != contents[last]) ++finished;
    if (::testing::Test::HasFailure()) return;
  }
  std::printf("[ killed ] %d kills in Save-mode changes, %d in a change's last commit, finished by the open\n",
              kills, finished);
}

TEST(SaveModeKill, KilledChangesOfParticipantsReopenWholeWithoutARebuild) { KillModifies(3, 300, 5); }

TEST(CampaignSaveModeKill, KilledChangesOfParticipantsAtFortyMomentsReopenWholeWithoutARebuild) {
  KillModifies(40, 1200, 6);
}

}  // namespace
}  // namespace store::unit_test
