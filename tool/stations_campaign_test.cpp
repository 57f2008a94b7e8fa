// Real station processes on one club folder in shared operation, Save mode: writers (the
// station driver, tests/stations/station_driver.cpp, changing participants through the
// participant library as the program does) and readers (archery-tool check and export)
// at once, for a bounded time.
//
// Stress (one writer outside Save mode): the grant order of the write locks, as each writer logged it (the data
// counter it found under its lock), is one order with no two writers in the lock at
// once; every change found the participant as the changes before it in that order left
// it; the end state is the model replayed in that order; every check was clean and every
// export was one of the states the model passed through.
//
// Kills: one writer is killed with SIGKILL at random moments of its changes, again and
// again, while two others go on. Afterwards check finds nothing, every participant is
// whole (one of the forms the drivers store) or absent, and the end state is the model
// of everything the survivors and the killed ones finished (the change a killed station
// was making counts either way, as it was undone or finished by the next station).
//
// Moments and choices come from fixed seeds, so a failure repeats as far as the timing
// of processes allows; each trace names the seed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"
#include "tool/sample_participants.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::ToolDirectory;
using namespace std::chrono_literals;

constexpr std::uint32_t kNames = 40;
constexpr std::uint32_t kVariants = 3;

std::string DriverBinary() {
  const char* dir = std::getenv("ARCHERY_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/tests/station-driver";
}

// Starts binary with args, its standard output (and error) into out ("" /dev/null).
pid_t Spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& out) {
  std::vector<std::string> all = {binary};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string target = out.empty() ? "/dev/null" : out;
  const std::string err = out.empty() ? "/dev/null" : out + ".err";
  const pid_t child = fork();
  if (child == 0) {
    const int o = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

using testing_support::FileText;

// One logged change (station_driver.cpp's line), with whether it surely happened.
struct Change {
  std::uint64_t counter = 0;
  std::uint32_t index = 0, before = 0, after = 0;
  bool uncertain = false;  // the last line of a killed station
  std::string writer;
};

std::vector<Change> ReadLog(const std::string& path, const std::string& writer, bool killed) {
  std::vector<Change> changes;
  std::istringstream lines(FileText(path));
  for (Change c; lines >> c.counter >> c.index >> c.before >> c.after;) {
    c.writer = writer;
    changes.push_back(c);
  }
  if (killed && !changes.empty()) changes.back().uncertain = true;
  return changes;
}

// The exported rows of every form a driver stores, to the participant and variant.
const std::map<std::vector<std::string>, std::pair<std::uint32_t, std::uint32_t>>& Forms() {
  static const auto forms = [] {
    std::map<std::vector<std::string>, std::pair<std::uint32_t, std::uint32_t>> all;
    for (std::uint32_t i = 0; i < kNames; ++i) {
      for (std::uint32_t v = 1; v <= kVariants; ++v) all[MakeSampleParticipant(i, v).exported] = {i, v};
    }
    return all;
  }();
  return forms;
}

using State = std::map<std::uint32_t, std::uint32_t>;  // participant -> variant, present ones

// The state an export shows; false with the row when a row is in no form a driver stores.
bool StateOfExport(const std::string& csv, State& state, std::string& bad) {
  state.clear();
  const auto rows = testing::CsvRows(csv);
  if (rows.empty() || rows[0] != ParticipantColumns()) {
    bad = "no header";
    return false;
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto found = Forms().find(rows[r]);
    if (found == Forms().end() || state.count(found->second.first) != 0) {
      bad = rows[r].empty() ? "an empty row" : rows[r][0] + "," + (rows[r].size() > 1 ? rows[r][1] : "");
      return false;
    }
    state[found->second.first] = found->second.second;
  }
  return true;
}

// The changes of every writer in the order their write locks were granted: by the
// counter each found, a killed station's last change before one of the same counter
// (the next station found the counter as the killed one left it).
std::vector<Change> GrantOrder(std::vector<Change> all) {
  std::stable_sort(all.begin(), all.end(), [](const Change& a, const Change& b) {
    if (a.counter != b.counter) return a.counter < b.counter;
    return a.uncertain && !b.uncertain;
  });
  return all;
}

// Replays the changes: each must have found its participant as the changes before it
// left it (a killed station's change may or may not have happened). Fills possible with
// what each participant may be at the end; "" or what went wrong.
std::string Replay(const std::vector<Change>& order, std::map<std::uint32_t, std::set<std::uint32_t>>& possible,
                   std::vector<State>* states) {
  for (std::uint32_t i = 0; i < kNames; ++i) possible[i] = {0};
  State state;
  if (states != nullptr) states->push_back(state);
  std::map<std::uint64_t, const Change*> sure;
  for (const Change& c : order) {
    if (!c.uncertain && !sure.emplace(c.counter, &c).second) {
      return "two writers found counter " + std::to_string(c.counter) + " under the write lock: " + c.writer + " and " +
             sure[c.counter]->writer;
    }
    std::set<std::uint32_t>& now = possible[c.index];
    if (now.count(c.before) == 0) {
      return c.writer + " at counter " + std::to_string(c.counter) + " found participant " + std::to_string(c.index) +
             " as " + std::to_string(c.before) + ", which the changes before it did not leave";
    }
    now = c.uncertain ? std::set<std::uint32_t>{c.before, c.after} : std::set<std::uint32_t>{c.after};
    if (states != nullptr) {
      if (c.after == 0) {
        state.erase(c.index);
      } else {
        state[c.index] = c.after;
      }
      states->push_back(state);
    }
  }
  // No change lost between two found ones: every counter from the first to the last.
  if (!sure.empty()) {
    for (std::uint64_t k = sure.begin()->first; k <= sure.rbegin()->first; ++k) {
      const bool killed_one = std::any_of(order.begin(), order.end(),
                                          [&](const Change& c) { return c.uncertain && c.counter == k; });
      if (sure.count(k) == 0 && !killed_one) return "no change found counter " + std::to_string(k);
    }
  }
  return "";
}

struct Readers {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<std::string> failures;
  std::vector<State> snapshots;
  int checks = 0;
  std::vector<std::thread> threads;

  // Each reader runs check and export in turn until stopped.
  void Start(const ToolDirectory& dir, int count, bool exports) {
    for (int r = 0; r < count; ++r) {
      threads.emplace_back([this, &dir, r, exports] {
        const std::string out = dir.File("reader" + std::to_string(r) + ".out");
        for (int turn = 0; !stop; ++turn) {
          const bool check = !exports || turn % 2 == 0;
          const int code = Wait(Spawn(testing::ToolBinary(), {"-C", dir.path(), check ? "check" : "export"}, out));
          const std::string said = FileText(out);
          std::lock_guard<std::mutex> hold(mutex);
          if (check) {
            ++checks;
            if (code != 0 || said != "check: clean\n") {
              failures.push_back("check exit " + std::to_string(code) + ": " + said + FileText(out + ".err"));
            }
            continue;
          }
          State state;
          std::string bad;
          if (code != 0 || !StateOfExport(said, state, bad)) {
            failures.push_back("export exit " + std::to_string(code) + " (" + bad + "): " + FileText(out + ".err"));
          } else {
            snapshots.push_back(state);
          }
        }
      });
    }
  }
  void Stop() {
    stop = true;
    for (std::thread& t : threads) t.join();
  }
};

// A club folder in shared operation with an empty fileblock.
void SharedClub(const ToolDirectory& dir) {
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"stations", "shared"}).code, kExitOk);
}

std::vector<std::string> DriverArgs(const ToolDirectory& dir, const std::string& log, std::uint32_t seed,
                                    double seconds, unsigned pause_us, bool save_mode = true) {
  return {dir.path(),           log, std::to_string(seed), std::to_string(seconds), std::to_string(kNames),
          std::to_string(kVariants), std::to_string(pause_us), save_mode ? "save" : "normal"};
}

void Stress(int writers, int readers, double seconds, std::uint32_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  ToolDirectory dir;
  SharedClub(dir);
  Readers reading;
  reading.Start(dir, readers, true);
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    const std::string name = "writer" + std::to_string(w);
    // One writer outside Save mode: its changes are flushed and committed at each release.
    children.push_back(Spawn(DriverBinary(), DriverArgs(dir, dir.File(name + ".log"), seed + w, seconds, 2000, w != 1),
                             dir.File(name + ".out")));
  }
  std::vector<Change> all;
  for (int w = 0; w < writers; ++w) {
    const std::string name = "writer" + std::to_string(w);
    EXPECT_EQ(Wait(children[w]), 0) << name << ": " << FileText(dir.File(name + ".out.err"));
    const auto changes = ReadLog(dir.File(name + ".log"), name, false);
    EXPECT_FALSE(changes.empty()) << name << " never had the write lock";
    all.insert(all.end(), changes.begin(), changes.end());
  }
  reading.Stop();
  for (const std::string& f : reading.failures) ADD_FAILURE() << f;

  std::map<std::uint32_t, std::set<std::uint32_t>> possible;
  std::vector<State> states;
  ASSERT_EQ(Replay(GrantOrder(all), possible, &states), "");
  State end;
  std::string bad;
  ASSERT_TRUE(StateOfExport(dir.Run({"export"}).out, end, bad)) << bad;
  EXPECT_EQ(end, states.back()) << "the end state is not the model replayed in the grant order";
  int matched = 0;
  for (const State& snapshot : reading.snapshots) {
    const bool passed = std::find(states.begin(), states.end(), snapshot) != states.end();
    EXPECT_TRUE(passed) << "an export showed a state no order of the changes passed through";
    matched += passed ? 1 : 0;
  }
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  std::printf("stress: %d writers, %zu changes in %.0f s; %d checks and %zu exports beside them, every export a "
              "state of the model\n",
              writers, all.size(), seconds, reading.checks, reading.snapshots.size());
}

// The writer mark of the station file (station_file.cpp: 4 bytes at offset 12): set from
// a station's first change under the write lock to the end of its writes, so a station
// killed while it is set died in the middle of a change. Read at once after the death,
// before another station's lock clears it (a waiter looks every few milliseconds).
bool WriterMarkSet(const ToolDirectory& dir) {
  const std::string lck = FileText(dir.File("Arch.LCK"));
  return lck.size() >= 16 && (lck[12] != 0 || lck[13] != 0 || lck[14] != 0 || lck[15] != 0);
}

void Kills(int kills, std::uint32_t seed, bool require_mid_change) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  ToolDirectory dir;
  SharedClub(dir);
  std::mt19937 random(seed);
  // The survivors outlast the kills: a kill every 50..450 ms, and some start-up each time.
  const double seconds = 1.0 + 0.35 * kills;
  std::vector<pid_t> survivors;
  for (int w = 0; w < 2; ++w) {
    const std::string name = "survivor" + std::to_string(w);
    survivors.push_back(Spawn(DriverBinary(), DriverArgs(dir, dir.File(name + ".log"), seed + w, seconds, 3000),
                              dir.File(name + ".out")));
  }
  Readers reading;
  reading.Start(dir, 1, false);
  std::vector<Change> all;
  int landed = 0, mid_change = 0;
  for (int k = 0; k < kills; ++k) {
    const std::string name = "victim" + std::to_string(k);
    const pid_t victim =
        Spawn(DriverBinary(), DriverArgs(dir, dir.File(name + ".log"), seed + 100 + k, 60, 0), dir.File(name + ".out"));
    std::this_thread::sleep_for(std::chrono::microseconds(50000 + random() % 400000));
    kill(victim, SIGKILL);
    const int code = Wait(victim);
    mid_change += WriterMarkSet(dir) ? 1 : 0;
    EXPECT_EQ(code, 128 + SIGKILL) << name << ": " << FileText(dir.File(name + ".out.err"));
    const auto changes = ReadLog(dir.File(name + ".log"), name, code == 128 + SIGKILL);
    landed += changes.empty() ? 0 : 1;
    all.insert(all.end(), changes.begin(), changes.end());
  }
  for (int w = 0; w < 2; ++w) {
    const std::string name = "survivor" + std::to_string(w);
    EXPECT_EQ(Wait(survivors[w]), 0) << name << ": " << FileText(dir.File(name + ".out.err"));
    const auto changes = ReadLog(dir.File(name + ".log"), name, false);
    EXPECT_FALSE(changes.empty()) << name << " never had the write lock";
    all.insert(all.end(), changes.begin(), changes.end());
  }
  reading.Stop();
  for (const std::string& f : reading.failures) ADD_FAILURE() << f;

  const auto checked = dir.Run({"check"});
  EXPECT_EQ(checked.out, "check: clean\n") << checked.err;
  std::map<std::uint32_t, std::set<std::uint32_t>> possible;
  ASSERT_EQ(Replay(GrantOrder(all), possible, nullptr), "");
  State end;
  std::string bad;
  ASSERT_TRUE(StateOfExport(dir.Run({"export"}).out, end, bad)) << "a participant not whole: " << bad;
  for (std::uint32_t i = 0; i < kNames; ++i) {
    const std::uint32_t now = end.count(i) != 0 ? end[i] : 0;
    EXPECT_EQ(possible[i].count(now), 1u) << "participant " << i << " is " << now
                                          << ", which no finished change left";
  }
  EXPECT_GT(landed, 0) << "no station was killed after a change of its own";
  if (require_mid_change) {
    EXPECT_GT(mid_change, 0) << "no station was killed in the middle of a change";
  }
  std::printf("kills: %d stations killed (%d after changes of their own, %d seen dead in the middle of one), %zu "
              "changes, %d checks beside them\n",
              kills, landed, mid_change, all.size(), reading.checks);
}

TEST(StationsStress, ThreeWritersAndTwoReadersSample) { Stress(3, 2, 3.0, 1); }
TEST(StationsKilled, FourKillsSample) { Kills(4, 2, false); }

TEST(CampaignStationsStress, SixWritersAndFourReadersForAMinute) { Stress(6, 4, 60.0, 11); }
TEST(CampaignStationsKilled, SixtyKillsWhileTwoStationsGoOn) { Kills(60, 12, true); }

}  // namespace
}  // namespace tool
