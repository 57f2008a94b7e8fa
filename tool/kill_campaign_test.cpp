// The built program killed with SIGKILL at random moments of an import (Normal and Save
// mode) and of a rebuild over a large file. After each kill the next check says what it
// must (clean, or a fileblock to rebuild; never one that opens with findings), and a
// rebuild then holds every participant whose record was written, in
// file order, each with all its keys; no rebuild refuses what a kill left.
//
// Moments are drawn from a fixed seed, so a failure repeats; each trace names it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "participant/participant.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::ToolDirectory;
using Clock = std::chrono::steady_clock;

off_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The participant records the data file holds (slot 0 is its header).
int RecordsInDataFile(const ToolDirectory& dir) {
  const off_t size = FileSize(dir.File("Arch.DAT"));
  return size < participant::kParticipantSize ? 0 : static_cast<int>(size / participant::kParticipantSize) - 1;
}

pid_t Start(const ToolDirectory& dir, const std::vector<std::string>& args) {
  const std::string binary = testing::ToolBinary();
  const std::string folder = dir.path();
  const pid_t child = fork();
  if (child == 0) {
    if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    std::vector<const char*> argv = {"archery-tool", "-C", folder.c_str()};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv(binary.c_str(), const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  return child;
}

// Kills the child; false when it had ended by itself before.
bool Kill(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, WNOHANG) == child) return false;
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Waits until the data file holds `records` records (or the child ends), then `delay`.
void WaitForRecords(const ToolDirectory& dir, pid_t child, int records, std::chrono::microseconds delay) {
  const off_t wanted = static_cast<off_t>(records + 1) * participant::kParticipantSize;
  while (FileSize(dir.File("Arch.DAT")) < wanted) {
    // Ended by itself? (Asked without reaping it: Kill reaps it.)
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  std::this_thread::sleep_for(delay);
}

int Participants(const ToolDirectory& dir) {
  const auto stats = dir.Run({"stats"});
  std::smatch m;
  if (!std::regex_search(stats.out, m, std::regex("participants (\\d+),"))) return -1;
  return std::stoi(m[1]);
}

// The files under the working names of the fileblock (Arch~...): a killed rebuild's.
std::vector<std::string> WorkingFiles(const ToolDirectory& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("Arch~")) names.push_back(name);
  }
  return names;
}

// A rebuild gives a clean fileblock holding the first `expected` sample participants,
// and takes away the working files a killed one left.
void ExpectRebuiltWith(const ToolDirectory& dir, int expected) {
  const auto rebuilt = dir.Run({"rebuild"});
  ASSERT_EQ(rebuilt.code, kExitOk) << rebuilt.err;
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("Arch.SAV")));
  EXPECT_EQ(WorkingFiles(dir), std::vector<std::string>{});
  EXPECT_EQ(Participants(dir), expected);
  const auto exported = testing::CsvRows(dir.Run({"export"}).out);
  EXPECT_EQ(testing::FirstDifference(exported, testing::ExpectedExport(0, static_cast<std::uint32_t>(expected))),
            "");
}

// Imports `rows` participants into an empty fileblock `kills` times, each killed once
// the data file holds a random number of records and a random moment more.
void KillImports(bool save_mode, int kills, std::uint32_t rows, std::uint32_t seed) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, rows));
  std::mt19937 random(seed);
  std::vector<std::string> args = {"import", "in.csv"};
  if (save_mode) args.push_back("--save-mode");
  for (int k = 0, landed = 0; landed < kills; ++k) {
    ASSERT_LT(k, 3 * kills) << "most imports ended before the moment of their kill";
    const int at = static_cast<int>(random() % rows);
    const std::chrono::microseconds delay(random() % 3000);
    SCOPED_TRACE(::testing::Message() << "kill " << k << ": after " << at << " records and " << delay.count()
                                    << " us");
    ASSERT_EQ(dir.Run({"create", "--force"}).code, kExitOk);
    const pid_t child = Start(dir, args);
    WaitForRecords(dir, child, at, delay);
    if (!Kill(child)) {
      // It ended first: a whole import.
      EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
      EXPECT_EQ(Participants(dir), static_cast<int>(rows));
      continue;
    }
    ++landed;

    const auto checked = dir.Run({"check"});
    const int written = RecordsInDataFile(dir);
    if (save_mode) {
      // Rows go in as whole batches: the open undoes the one in flight and the check is
      // clean, or it refuses a change its replay cannot vouch for and asks for a rebuild;
      // never a participant half in.
      EXPECT_NE(checked.code, kExitFindings) << checked.out;
      if (checked.code == kExitFailed) {
        EXPECT_NE(checked.err.find("'archery-tool rebuild'"), std::string::npos) << checked.err;
      }
    } else {
      // The data file is marked unclean from the first change to the close: clean, or
      // refused and to be rebuilt, never open with findings.
      EXPECT_NE(checked.code, kExitFindings) << checked.out;
      if (checked.code == kExitFailed) {
        EXPECT_NE(checked.err.find("'archery-tool rebuild' makes the fileblock usable again"), std::string::npos)
            << checked.err;
      }
    }
    ExpectRebuiltWith(dir, written);
    if (::testing::Test::HasFailure()) return;
  }
}

// The inode of the file, 0 when there is none.
ino_t Inode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Waits until the rebuild has made its first change, moving the data file (inode
// `data`) aside, or the child has ended.
void WaitForFirstChange(const ToolDirectory& dir, pid_t child, ino_t data) {
  while (Inode(dir.File("Arch.DAT")) == data) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// Rebuilds a fileblock of `rows` participants until `kills` rebuilds were killed part-way,
// each at a random moment between its first change and the time a whole rebuild takes
// from there, then rebuilt to the end again. A kill that came after the rebuild's last
// change does not count.
void KillRebuilds(int kills, std::uint32_t rows, std::uint32_t seed) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, rows));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  // The time of a whole rebuild by the program itself, from its first change.
  const pid_t whole = Start(dir, {"rebuild"});
  WaitForFirstChange(dir, whole, Inode(dir.File("Arch.DAT")));
  const auto start = Clock::now();
  int status = 0;
  waitpid(whole, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk);
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  std::mt19937 random(seed);
  int landed = 0;  // kills that left a rebuild to finish
  int left_files = 0;  // working files they left, which check told
  int k = 0;
  for (; landed < kills; ++k) {
    ASSERT_LT(k, 3 * kills) << "most rebuilds made their last change before the moment of their kill";
    const std::chrono::microseconds at(random() % (length.count() + 1));
    SCOPED_TRACE(::testing::Message() << "kill " << k << " at " << at.count() << " us of " << length.count()
                                    << " after the first change");
    const ino_t data = Inode(dir.File("Arch.DAT"));
    const pid_t child = Start(dir, {"rebuild"});
    WaitForFirstChange(dir, child, data);
    std::this_thread::sleep_for(at);
    Kill(child);
    const auto checked = dir.Run({"check"});
    // Done, or left for the next rebuild: never a fileblock that opens with a save file
    // beside it, nor one with findings.
    EXPECT_TRUE(checked.code == kExitOk || checked.code == kExitFailed) << checked.out << checked.err;
    for (const std::string& name : WorkingFiles(dir)) {
      EXPECT_NE(checked.out.find(name + ", "), std::string::npos) << name << " untold:\n" << checked.out;
      ++left_files;
    }
    if (checked.code == kExitFailed) {
      ++landed;
      EXPECT_NE(checked.err.find("'archery-tool rebuild'"), std::string::npos) << checked.err;
    }
    if (checked.code == kExitOk) {
      EXPECT_FALSE(std::filesystem::exists(dir.File("Arch.SAV")));
    }
    ExpectRebuiltWith(dir, static_cast<int>(rows));
    if (::testing::Test::HasFailure()) return;
  }
  std::printf("%d of %d kills left a rebuild to finish, %d working files with them\n", landed, k, left_files);
}

TEST(KilledImport, NormalModeSample) { KillImports(false, 3, 2000, 1); }
TEST(KilledImport, SaveModeSample) { KillImports(true, 3, 3000, 2); }
TEST(KilledRebuild, Sample) { KillRebuilds(3, 10000, 3); }

TEST(CampaignKilledImport, NormalModeAtThirtyRandomMoments) { KillImports(false, 30, 8000, 11); }
TEST(CampaignKilledImport, SaveModeAtThirtyRandomMoments) { KillImports(true, 30, 20000, 12); }
TEST(CampaignKilledRebuild, AtThirtyRandomMoments) { KillRebuilds(30, 50000, 13); }

}  // namespace
}  // namespace tool
