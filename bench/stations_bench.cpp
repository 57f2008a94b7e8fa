// The cost of shared operation: a Save-mode change of a participant (the record read and
// compared under the write lock, rewritten, two of its five keys replaced, as one unit)
// at a station of shared operation beside the same change single-user and beside SQLite
// (WAL, synchronous=FULL) with two connections taking turns; and the CPU a station costs
// while it waits at its list for the operator.
//
// The shared change is measured two ways: two stations taking turns (each change first
// catches up with the other's: headers read again, cached pages dropped) and one station
// changing while the other only has the files open. Both stations are handles of this
// process, each with a station file descriptor of its own, so their locks exclude each
// other as two processes' do. Real files in a temporary directory.
//
// The waiting station is the real program in a pseudo-terminal, at its list in Save
// mode, its CPU time read from the kernel over a few seconds in which nothing happens,
// beside a single-user program waiting the same way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/isam.h"
#include "store/internal/save_mode_test_support.h"
#include "testing/temp_dir.h"

namespace {

using store::save_test::ChangedParticipant;
using store::save_test::MakeParticipant;
using store::save_test::Participant;

using TempDirectory = testing_support::TempDir;


constexpr int kPrefill = 2000;
constexpr int kChanges = 300;

// A fileblock of kPrefill participants (added outside Save mode) and the handles of the
// stations on it, in Save mode. Each participant is changed at most once.
class Fileblocks {
 public:
  Fileblocks(const std::string& name, bool shared, int stations) : name_(name) {
    FileblockCreate(name_, store::save_test::kRecordLength, store::save_test::kKeys, store::save_test::kDefinitions);
    Fileblock* fb = nullptr;
    FileblockOpen(fb, name_, false, false, false, shared);
    SaveUnitBegin(fb);  // shared: the write lock for the whole fill
    for (int serial = 1; serial <= kPrefill; ++serial) {
      const Participant p = MakeParticipant(serial);
      RecordRef ref = 0;
      RecordInsert(fb, ref, p.record);
      for (int k = 1; k <= store::save_test::kKeys; ++k) IndexInsert(fb, k, ref, p.keys[k - 1]);
      refs_[serial] = ref;
    }
    SaveUnitEnd(fb, true);
    FileblockClose(fb);
    for (int s = 0; s < stations; ++s) {
      Fileblock* station = nullptr;
      FileblockOpen(station, name_, false, false, true, shared);
      stations_.push_back(station);
    }
    ok_ = IsamSuccess;
  }
  ~Fileblocks() {
    for (Fileblock*& fb : stations_) FileblockClose(fb);
  }
  bool ok() const { return ok_; }

  // As the program's Modify: under the write lock (the unit's) the record is read and
  // compared with the one shown, rewritten, and the keys that changed replaced.
  bool Modify(int station, int serial) {
    Fileblock* fb = stations_[static_cast<size_t>(station)];
    const Participant before = MakeParticipant(serial);
    const Participant after = ChangedParticipant(serial);
    const RecordRef ref = refs_[serial];
    SaveUnitBegin(fb);
    std::vector<uint8_t> on_disk(store::save_test::kRecordLength);
    RecordRead(fb, ref, on_disk);
    bool ok = IsamSuccess && on_disk == before.record;
    if (ok) RecordRewrite(fb, ref, after.record);
    for (int k : {1, 2}) {
      if (!ok) break;
      IndexRemove(fb, k, ref, before.keys[k - 1]);
      if (IsamSuccess) IndexInsert(fb, k, ref, after.keys[k - 1]);
      ok = IsamSuccess;
    }
    SaveUnitEnd(fb, ok);
    return ok && IsamSuccess;
  }

 private:
  std::string name_;
  std::vector<Fileblock*> stations_;
  std::map<int, RecordRef> refs_;
  bool ok_ = false;
};

// The same participants in SQLite, WAL and synchronous=FULL, with two connections that
// take turns; a change is one transaction that reads the row and updates it.
class SqliteStations {
 public:
  explicit SqliteStations(const std::string& path) {
    for (int c = 0; c < 2; ++c) {
      sqlite3_open(path.c_str(), &db_[c]);
      sqlite3_busy_timeout(db_[c], 2000);
    }
    Exec(0, "PRAGMA journal_mode=WAL");
    for (int c = 0; c < 2; ++c) Exec(c, "PRAGMA synchronous=FULL");
    Exec(0, "CREATE TABLE participant(id INTEGER PRIMARY KEY, name TEXT, total BLOB, city TEXT,"
            " class TEXT, club TEXT, record BLOB)");
    Exec(0, "CREATE UNIQUE INDEX k1 ON participant(name)");
    Exec(0, "CREATE INDEX k2 ON participant(total, id)");
    Exec(0, "CREATE INDEX k3 ON participant(city, id)");
    Exec(0, "CREATE INDEX k4 ON participant(class, id)");
    Exec(0, "CREATE INDEX k5 ON participant(club, id)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_[0], "INSERT INTO participant VALUES(?,?,?,?,?,?,?)", -1, &insert, nullptr);
    Exec(0, "BEGIN");
    for (int serial = 1; serial <= kPrefill; ++serial) {
      const Participant p = MakeParticipant(serial);
      sqlite3_bind_int(insert, 1, serial);
      for (int k = 0; k < store::save_test::kKeys; ++k) Bind(insert, k + 2, p.keys[k]);
      sqlite3_bind_blob(insert, 7, p.record.data(), static_cast<int>(p.record.size()), SQLITE_TRANSIENT);
      Step(insert);
    }
    Exec(0, "COMMIT");
    sqlite3_finalize(insert);
    for (int c = 0; c < 2; ++c) {
      sqlite3_prepare_v2(db_[c], "SELECT record FROM participant WHERE id=?", -1, &read_[c], nullptr);
      sqlite3_prepare_v2(db_[c], "UPDATE participant SET name=?, total=?, record=? WHERE id=?", -1, &update_[c],
                         nullptr);
    }
  }
  ~SqliteStations() {
    for (int c = 0; c < 2; ++c) {
      sqlite3_finalize(read_[c]);
      sqlite3_finalize(update_[c]);
      sqlite3_close(db_[c]);
    }
  }
  bool Modify(int c, int serial) {
    const Participant before = MakeParticipant(serial);
    const Participant after = ChangedParticipant(serial);
    Exec(c, "BEGIN IMMEDIATE");
    sqlite3_bind_int(read_[c], 1, serial);
    bool ok = sqlite3_step(read_[c]) == SQLITE_ROW &&
              static_cast<size_t>(sqlite3_column_bytes(read_[c], 0)) == before.record.size() &&
              std::equal(before.record.begin(), before.record.end(),
                         static_cast<const uint8_t*>(sqlite3_column_blob(read_[c], 0)));
    sqlite3_reset(read_[c]);
    if (ok) {
      Bind(update_[c], 1, after.keys[0]);
      Bind(update_[c], 2, after.keys[1]);
      sqlite3_bind_blob(update_[c], 3, after.record.data(), static_cast<int>(after.record.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(update_[c], 4, serial);
      ok = Step(update_[c]);
    }
    return Exec(c, ok ? "COMMIT" : "ROLLBACK") && ok;
  }

 private:
  bool Exec(int c, const char* sql) { return sqlite3_exec(db_[c], sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  static void Bind(sqlite3_stmt* statement, int at, const std::string& text) {
    sqlite3_bind_blob(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  static bool Step(sqlite3_stmt* statement) {
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return ok;
  }

  sqlite3* db_[2] = {nullptr, nullptr};
  sqlite3_stmt* read_[2] = {nullptr, nullptr};
  sqlite3_stmt* update_[2] = {nullptr, nullptr};
};

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Per change, in turn in every iteration so that all see the same load on the machine
// and disk: single-user; shared, one station changing; shared, two stations taking
// turns; SQLite, two connections taking turns. The time reported is the shared change
// with two stations taking turns; the counters give the others and the ratios.
void BM_SaveModeChangeShared(benchmark::State& state) {
  TempDirectory dir;
  StartRecordStore(1, 10000, 0);
  bool ok = true;
  double single = 0, alone = 0, turns = 0, sqlite = 0;
  {
    Fileblocks single_user(dir.File("Single"), false, 1);
    Fileblocks one_changes(dir.File("Alone"), true, 2);
    Fileblocks taking_turns(dir.File("Turns"), true, 2);
    SqliteStations db(dir.File("arch.db"));
    ok = single_user.ok() && one_changes.ok() && taking_turns.ok();
    int serial = 0;
    for (auto _ : state) {
      ++serial;
      const int station = serial % 2;
      const auto t0 = std::chrono::steady_clock::now();
      ok = single_user.Modify(0, serial) && ok;
      const auto t1 = std::chrono::steady_clock::now();
      ok = one_changes.Modify(0, serial) && ok;
      const auto t2 = std::chrono::steady_clock::now();
      ok = taking_turns.Modify(station, serial) && ok;
      const auto t3 = std::chrono::steady_clock::now();
      ok = db.Modify(station, serial) && ok;
      const auto t4 = std::chrono::steady_clock::now();
      single += Seconds(t0, t1);
      alone += Seconds(t1, t2);
      turns += Seconds(t2, t3);
      sqlite += Seconds(t3, t4);
      state.SetIterationTime(Seconds(t2, t3));
    }
  }
  StopRecordStore();
  if (!ok) state.SkipWithError("a store call or a statement failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["single_us"] = benchmark::Counter(1e6 * single / n);
  state.counters["alone_us"] = benchmark::Counter(1e6 * alone / n);
  state.counters["sqlite_us"] = benchmark::Counter(1e6 * sqlite / n);
  std::printf("Save-mode change (a unit: read and compared, rewritten, two keys replaced), per change:\n"
              "  shared, two stations taking turns %.0f us / single-user %.0f us: %.2f (goal: within 1.5)\n"
              "  shared, one station changing      %.0f us / single-user %.0f us: %.2f\n"
              "  shared, two stations taking turns %.0f us / SQLite WAL FULL, two connections taking turns "
              "%.0f us: %.2f\n",
              1e6 * turns / n, 1e6 * single / n, turns / single, 1e6 * alone / n, 1e6 * single / n, alone / single,
              1e6 * turns / n, 1e6 * sqlite / n, turns / sqlite);
}
BENCHMARK(BM_SaveModeChangeShared)->Iterations(kChanges)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- A waiting station ----

// The CPU time the process has had, in seconds: the scheduler's nanoseconds where the
// kernel gives them, else the clock ticks of /proc/PID/stat.
double ProcessCpu(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  if (schedstat >> ns) return 1e-9 * static_cast<double>(ns);
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The club program on a pseudo-terminal of 80 x 25 in folder.
class ProgramOnTerminal {
 public:
  explicit ProgramOnTerminal(const std::string& folder) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      execl(ARCHERY_PROGRAM, "archery", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~ProgramOnTerminal() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Drain(std::chrono::milliseconds(300));
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  pid_t pid() const { return pid_; }
  void Type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
  // Reads the screen's output until text has come (true) or the time is up.
  bool WaitFor(const std::string& text, std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      if (seen_.find(text) != std::string::npos) return true;
      Drain(std::chrono::milliseconds(50));
    }
    return seen_.find(text) != std::string::npos;
  }
  // Reads whatever the program writes for a while (so that it never waits on the terminal).
  void Drain(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
      pollfd p{master_, POLLIN, 0};
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
      if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return;
      seen_.append(buffer, static_cast<size_t>(got));
      if (seen_.size() > 65536) seen_.erase(0, seen_.size() - 4096);
    }
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
};

bool RunTool(const std::string& folder, const std::string& args) {
  const std::string command = std::string(ARCHERY_TOOL_PROGRAM) + " -C " + folder + " " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

double g_idle[2] = {-1, -1};  // ms of CPU per second: single-user, shared

// Arg 1: a station of shared operation; 0: a single-user program.
void BM_WaitingStation(benchmark::State& state) {
  const bool shared = state.range(0) == 1;
  TempDirectory dir;
  std::ofstream(dir.File("in.csv")) << "last_name,first_name\nSmith,John\nAdams,Mary\nJones,Bob\n";
  if (!RunTool(dir.path().string(), "create") || !RunTool(dir.path().string(), shared ? "stations shared" : "stations single") ||
      !RunTool(dir.path().string(), "import " + dir.File("in.csv"))) {
    state.SkipWithError("archery-tool could not make the club");
    return;
  }
  constexpr double kSeconds = 5;
  double ms_per_s = 0;
  for (auto _ : state) {
    ProgramOnTerminal program(dir.path().string());
    program.Drain(std::chrono::milliseconds(500));
    program.Type(" ");  // past the title
    if (!program.WaitFor("Save mode", std::chrono::seconds(8))) {
      state.SkipWithError("the program did not ask for Save mode");
      return;
    }
    program.Type("y");
    if (!program.WaitFor("F2-Add", std::chrono::seconds(8))) {
      state.SkipWithError("the program did not show its list");
      return;
    }
    program.Drain(std::chrono::milliseconds(1500));  // settled at its list
    const double before = ProcessCpu(program.pid());
    const auto start = std::chrono::steady_clock::now();
    program.Drain(std::chrono::milliseconds(static_cast<int>(kSeconds * 1000)));
    const double elapsed = Seconds(start, std::chrono::steady_clock::now());
    ms_per_s = 1000 * (ProcessCpu(program.pid()) - before) / elapsed;
    state.SetIterationTime(elapsed);
  }
  state.counters["cpu_ms_per_s"] = benchmark::Counter(ms_per_s);
  g_idle[shared ? 1 : 0] = ms_per_s;
}
BENCHMARK(BM_WaitingStation)->ArgName("shared")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_idle[1] >= 0) {
    std::printf("A station waiting at its list: %.3f ms CPU per second (goal: under 1); a single-user program "
                "waiting: %.3f ms\n",
                g_idle[1], g_idle[0]);
  }
  return 0;
}
