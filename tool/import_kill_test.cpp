// The built program killed part-way through a Save-mode import.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "participant/participant.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::ToolDirectory;

off_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Starts `archery-tool -C dir import in.csv --save-mode` and kills it with SIGKILL
// `delay` after the data file holds `records` records (the delay moves the kill from
// the record's own insert into its key inserts). False when the import ended first.
bool ImportAndKill(const ToolDirectory& dir, int records, std::chrono::microseconds delay) {
  const std::string binary = testing::ToolBinary();
  const pid_t child = fork();
  if (child == 0) {
    if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execl(binary.c_str(), "archery-tool", "-C", dir.path().c_str(), "import", "in.csv", "--save-mode",
          static_cast<char*>(nullptr));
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

int Participants(const ToolDirectory& dir) {
  const auto stats = dir.Run({"stats"});
  std::smatch m;
  if (!std::regex_search(stats.out, m, std::regex("participants (\\d+),"))) return -1;
  return std::stoi(m[1]);
}

// Imports the file in Save mode, killing the import once the data file holds each of
// the cut counts in turn. After each kill: check names at most the participant in
// flight; rebuild gives a clean fileblock with every completed row; the next import of
// the same file refuses the rows already in as taken names and goes on with the rest.
void KillAtEachCut(const std::vector<int>& cuts, std::uint32_t rows) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, rows));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  for (const int cut : cuts) {
    SCOPED_TRACE("killed at " + std::to_string(cut) + " records");
    const std::chrono::microseconds delay((cut * 7919) % 4000);
    ASSERT_TRUE(ImportAndKill(dir, cut, delay)) << "the import ended before it could be killed";

    // Rows come in file order and the rebuild keeps the order: record r is row r - 1.
    const auto checked = dir.Run({"check"});
    const int records = Participants(dir);
    // The record that made the data file that long may be the one whose insert the
    // journal undid.
    ASSERT_GE(records, cut - 1) << checked.out << checked.err;
    if (checked.code == kExitFindings) {
      const auto p = MakeSampleParticipant(static_cast<std::uint32_t>(records - 1)).exported;
      const std::string in_flight = "record " + std::to_string(records) + " (" + p[0] + ", " + p[1] +
                                    ") has no entry in ";
      EXPECT_TRUE(checked.out.starts_with(in_flight)) << checked.out;
      EXPECT_TRUE(checked.out.ends_with("\ncheck: 1 finding\n")) << checked.out;
      EXPECT_EQ(std::count(checked.out.begin(), checked.out.end(), '\n'), 2) << checked.out;
    } else {
      EXPECT_EQ(checked.code, kExitOk) << checked.out << checked.err;
    }

    const auto rebuilt = dir.Run({"rebuild"});
    ASSERT_EQ(rebuilt.code, kExitOk) << rebuilt.err;
    EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
    // Every completed row. The rebuild copies every slot of the data file, so a record
    // whose insert the journal undid (its slot lies past the header's count) comes back
    // as well: then the row in flight is there too, whole.
    const int kept = Participants(dir);
    EXPECT_TRUE(kept == records || kept == records + 1) << kept << " after, " << records << " before";
    const auto exported = testing::CsvRows(dir.Run({"export"}).out);
    EXPECT_EQ(testing::FirstDifference(exported, testing::ExpectedExport(0, static_cast<std::uint32_t>(kept))), "");
  }
}

TEST(ImportKilled, OnlyTheParticipantInFlightLacksKeysAndRebuildKeepsEveryCompletedRow) {
  KillAtEachCut({3, 40, 150}, 400);
}

TEST(CampaignImportKilled, ManyCutPoints) {
  std::vector<int> cuts;
  for (int cut = 7; cut < 2400; cut += 61) cuts.push_back(cut);
  KillAtEachCut(cuts, 2500);
}

}  // namespace
}  // namespace tool
