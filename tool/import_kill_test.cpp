// The built program killed with SIGKILL part-way through an import: in Save mode, and
// outside it (at the end of the file).
//
// A Save-mode import writes its rows in batches, each one unit of the record store: a
// kill leaves every batch before the one in flight whole and that one wholly absent. So
// after each kill `check` finds nothing at all, the participants are the file's first
// rows in order, the rows added since the run began are a whole number of batches (or
// every row), and every batch the import was seen to finish is there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "tool/row_batches.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::ToolDirectory;

off_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

struct Killed {
  bool before_the_end = false;  // the kill came while the import still ran
  int batches_seen = 0;         // batches whose emptied journal the test saw
  int exit_code = -1;           // when it ended on its own
};

// Starts `archery-tool -C dir import in.csv --save-mode` and kills it `delay` after it
// was seen to finish `batches` batches (the journal holding records, then emptied).
Killed ImportAndKill(const ToolDirectory& dir, int batches, std::chrono::microseconds delay) {
  const std::string binary = testing::ToolBinary();
  const pid_t child = fork();
  if (child == 0) {
    if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execl(binary.c_str(), "archery-tool", "-C", dir.path().c_str(), "import", "in.csv", "--save-mode",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Killed killed;
  const std::string journal = dir.File("Arch.DIA");
  bool holding = false;
  int status = 0;
  auto still_running = [&] {
    if (waitpid(child, &status, WNOHANG) != child) return true;
    killed.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  };
  while (killed.batches_seen < batches) {
    if (!still_running()) return killed;
    const bool now = FileSize(journal) > 1;
    if (holding && !now) ++killed.batches_seen;
    holding = now;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  const auto until = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < until) {
    if (!still_running()) return killed;
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  killed.before_the_end = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  // It may have ended on its own just before the kill.
  if (WIFEXITED(status)) killed.exit_code = WEXITSTATUS(status);
  return killed;
}

int Participants(const ToolDirectory& dir) {
  const auto stats = dir.Run({"stats"});
  std::smatch m;
  if (!std::regex_search(stats.out, m, std::regex("participants (\\d+),"))) return -1;
  return std::stoi(m[1]);
}

// Imports the file in Save mode again and again, each run killed once it was seen to
// finish `batches` batches and a moment more, until a run goes through.
void KillAtEachCut(const std::vector<std::pair<int, int>>& cuts, std::uint32_t rows) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, rows));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  int before = 0;
  int kills = 0;
  for (const auto& [batches, delay_us] : cuts) {
    SCOPED_TRACE("killed " + std::to_string(delay_us) + " us after " + std::to_string(batches) +
                 " batches, " + std::to_string(before) + " rows in before the run");
    const Killed killed = ImportAndKill(dir, batches, std::chrono::microseconds(delay_us));
    ASSERT_TRUE(killed.before_the_end || killed.exit_code == kExitOk || killed.exit_code == kExitFindings)
        << "the program did not run: exit " << killed.exit_code;
    kills += killed.before_the_end ? 1 : 0;
    const auto checked = dir.Run({"check"});
    EXPECT_EQ(checked.out, "check: clean\n") << checked.err;
    EXPECT_EQ(checked.code, kExitOk);
    const int now = Participants(dir);
    ASSERT_GE(now, before);
    const int added = now - before;
    EXPECT_TRUE(added % RowBatches::kBatchRows == 0 || now == static_cast<int>(rows))
        << added << " rows added: not a whole number of batches";
    EXPECT_GE(added, killed.batches_seen * RowBatches::kBatchRows) << "a finished batch went missing";
    // The rows come in file order: the participants are the first `now` rows, whole.
    const auto exported = testing::CsvRows(dir.Run({"export"}).out);
    EXPECT_EQ(testing::FirstDifference(exported, testing::ExpectedExport(0, static_cast<std::uint32_t>(now))), "");
    before = now;
    if (!killed.before_the_end || now == static_cast<int>(rows)) break;
  }
  std::printf("[ killed ] %d times, %d of %u rows in after the last kill\n", kills, before, rows);
  EXPECT_GE(kills, 2) << "the imports ended before they could be killed";
  // The last run, undisturbed, adds the rest and refuses the rows already in.
  const auto last = dir.Run({"import", "in.csv", "--save-mode"});
  EXPECT_EQ(Participants(dir), static_cast<int>(rows)) << last.err;
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
}

TEST(ImportKilled, EveryFinishedBatchIsThereAndNoParticipantIsHalfAdded) {
  KillAtEachCut({{0, 2000}, {1, 0}, {1, 3000}, {0, 15000}}, 2200);
}

TEST(CampaignImportKilled, ManyKillPoints) {
  std::vector<std::pair<int, int>> cuts;
  for (int i = 0; i < 40; ++i) cuts.push_back({i % 3, (i * 7919) % 20000});
  KillAtEachCut(cuts, 12000);
}

// Starts `archery-tool -C dir import in.csv` (outside Save mode: one bulk load) and kills
// it `delay` after the data file holds `records` records. False when the import ended
// first.
bool NormalImportAndKill(const ToolDirectory& dir, int records, std::chrono::microseconds delay) {
  const std::string binary = testing::ToolBinary();
  const pid_t child = fork();
  if (child == 0) {
    if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execl(binary.c_str(), "archery-tool", "-C", dir.path().c_str(), "import", "in.csv", static_cast<char*>(nullptr));
    _exit(127);
  }
  const off_t wanted = static_cast<off_t>(records + 1) * participant::kParticipantSize;
  int status = 0;
  while (FileSize(dir.File("Arch.DAT")) < wanted) {
    if (waitpid(child, &status, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Outside Save mode the rows go in as one bulk load: the records in large writes, the
// indexes at the end. Killed anywhere, the fileblock is refused by the next open (it is
// marked unclean), and the rebuild gives a clean fileblock with every row whose record
// was written, in file order; importing the file again then adds exactly the rest.
void KillNormalImportAtEachCut(const std::vector<std::pair<int, int>>& cuts, std::uint32_t rows) {
  for (const auto& [cut, delay_us] : cuts) {
    SCOPED_TRACE("killed " + std::to_string(delay_us) + " us after " + std::to_string(cut) + " records");
    ToolDirectory dir;
    dir.Write("in.csv", SampleParticipantFile(0, rows));
    ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
    if (!NormalImportAndKill(dir, cut, std::chrono::microseconds(delay_us))) {
      // Only the last cut, in the index building at the end, may come too late.
      ASSERT_EQ(cut, static_cast<int>(rows)) << "the import ended before it could be killed";
      continue;
    }
    const auto checked = dir.Run({"check"});
    if (checked.code == kExitOk) {
      // The kill came after the fileblock was closed, before the program ended: the
      // import had finished, every row is in.
      EXPECT_EQ(Participants(dir), static_cast<int>(rows)) << checked.out;
      continue;
    }
    EXPECT_EQ(checked.code, kExitFailed) << "a killed bulk import is refused: " << checked.out;
    const auto rebuilt = dir.Run({"rebuild"});
    ASSERT_EQ(rebuilt.code, kExitOk) << rebuilt.err;
    EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
    const int kept = Participants(dir);
    EXPECT_GE(kept, cut - 1);
    const auto exported = testing::CsvRows(dir.Run({"export"}).out);
    EXPECT_EQ(testing::FirstDifference(exported, testing::ExpectedExport(0, static_cast<std::uint32_t>(kept))), "");

    const auto again = dir.Run({"import", "in.csv"});
    EXPECT_EQ(again.code, kept > 0 ? kExitFindings : kExitOk) << again.err;
    EXPECT_NE(again.out.find(std::to_string(rows - static_cast<std::uint32_t>(kept)) + " added, " +
                             std::to_string(kept) + " refused"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
    EXPECT_EQ(testing::FirstDifference(testing::CsvRows(dir.Run({"export"}).out), testing::ExpectedExport(0, rows)), "");
  }
}

TEST(ImportKilled, NormalModeLosesNoRowWhoseRecordWasWritten) {
  // 1 MiB of records is written at a time (5,826 participants): the cuts fall after
  // the first and the second write and into the indexes built at the end.
  KillNormalImportAtEachCut({{1, 0}, {5826, 300}, {12000, 0}, {12000, 20000}}, 12000);
}

TEST(CampaignImportKilled, NormalModeManyCutPoints) {
  std::vector<std::pair<int, int>> cuts;
  for (int delay = 0; delay < 60000; delay += 2500) cuts.emplace_back(24000, delay);
  for (int cut = 1; cut < 24000; cut += 2913) cuts.emplace_back(cut, cut % 700);
  KillNormalImportAtEachCut(cuts, 24000);
}

}  // namespace
}  // namespace tool
