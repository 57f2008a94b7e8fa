// The lines of the speed goals, each as whole processes in the same run: the built
// archery-tool beside the sqlite3 shell doing the same work, turn by turn (which of the
// two goes first alternates), so that both meet the same load on the machine and its
// disk. SQLite in its fastest form: the table first, `.import`, then the five indexes;
// `synchronous=FULL`; a page cache of 64 MiB (`cache_size`, our pool's budget); once with
// the rollback journal and once in WAL mode, the faster of the two counting in each turn.
//
//   BM_Import/N                 `archery-tool import` of N rows into an empty fileblock;
//                               sqlite3: CREATE TABLE, .import, the five CREATE INDEX
//   BM_ImportIntoFilled/F/N     N new rows into a fileblock (a database) of F, both
//                               filled their fastest way beforehand, untimed
//   BM_Rebuild/N                `archery-tool rebuild`; sqlite3: REINDEX of the same rows
//   BM_SaveModeChange/N         one participant added (`import one.csv --save-mode`) and
//                               deleted again (`remove one.csv --save-mode`), two processes;
//                               sqlite3: an INSERT and a DELETE, two processes
//
// Reported per line, over the turns: ours_ms, sqlite_ms (the faster mode's), rollback_ms
// and wal_ms, all medians; ratio (ours / sqlite, the median of the turns' ratios) and
// ratio_max (the worst turn); goal, the ratio the line must reach; ours_peak_MiB, the
// largest resident set of our processes. The work is checked untimed after the turns
// (the rows stored, by `archery-tool stats` and SELECT count(*)): a line whose work fell
// short fails rather than report the time of less.
//
// Run it pinned to two cores, as the goals are set: taskset -c 6,7 bench/whole_process_bench
// (the cores it may use and the load average are reported). The million-row lines take
// minutes of setting up: they run with ARCHERY_BENCH_LARGE=1 (make bench-large).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "process_run.h"
#include "testing/temp_dir.h"
#include "tool/sample_participants.h"

namespace {

using bench_support::kIndexes;
using bench_support::kTable;
using bench_support::WriteFile;

enum class Journal { kRollback, kWal };

// What every sqlite3 process of a turn sets first: durable commits, our pool's memory.
std::string Pragmas(Journal journal) {
  return std::string(journal == Journal::kWal ? "PRAGMA journal_mode=WAL;\n" : "") +
         "PRAGMA synchronous=FULL;\nPRAGMA cache_size=-65536;\n";
}

std::string ImportLine(const std::string& csv) { return ".import --csv --skip 1 " + csv + " participants\n"; }


using bench_support::ProcessRun;

ProcessRun Run(const std::vector<std::string>& argv, const std::string& input = "", const std::string& output = "") {
  return bench_support::Run(argv, argv[0] == ARCHERY_TOOL_PROGRAM, input, output);
}

ProcessRun Tool(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {ARCHERY_TOOL_PROGRAM, "-C", dir, "-q"});
  return Run(args);
}

ProcessRun Sqlite(const std::string& db, const std::string& script_file) {
  return Run({"sqlite3", "-bail", db}, script_file);
}

// The participants archery-tool stats counts in dir; -1 when it cannot tell.
long OurParticipants(const std::string& dir) {
  const std::string out = dir + "/stats.txt";
  if (Run({ARCHERY_TOOL_PROGRAM, "-C", dir, "stats"}, "", out).seconds < 0) return -1;
  std::ifstream in(out);
  std::string word;
  long n = -1;
  return in >> word >> n && word == "participants" ? n : -1;
}

long SqliteRows(const std::string& db, const std::string& scratch) {
  WriteFile(scratch, "SELECT count(*) FROM participants;\n");
  const std::string out = scratch + ".out";
  if (Run({"sqlite3", "-bail", db}, scratch, out).seconds < 0) return -1;
  std::ifstream in(out);
  long n = -1;
  return in >> n ? n : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The turns of one line: ours and both of SQLite's modes, their times and our peak.
class Turns {
 public:
  void Add(double ours, double rollback, double wal, double peak) {
    ours_.push_back(ours);
    rollback_.push_back(rollback);
    wal_.push_back(wal);
    const double sqlite = std::min(rollback, wal);
    sqlite_.push_back(sqlite);
    ratio_.push_back(ours / sqlite);
    peak_ = std::max(peak_, peak);
  }
  void Report(benchmark::State& state, double goal) const {
    if (ours_.empty()) return;
    state.counters["ours_ms"] = 1000 * Median(ours_);
    state.counters["sqlite_ms"] = 1000 * Median(sqlite_);
    state.counters["rollback_ms"] = 1000 * Median(rollback_);
    state.counters["wal_ms"] = 1000 * Median(wal_);
    state.counters["ratio"] = Median(ratio_);
    state.counters["ratio_max"] = *std::max_element(ratio_.begin(), ratio_.end());
    state.counters["goal"] = goal;
    state.counters["ours_peak_MiB"] = peak_;
  }

 private:
  std::vector<double> ours_, rollback_, wal_, sqlite_, ratio_;
  double peak_ = 0;
};

// Runs the three steps of a turn in the order the turn number gives (ours first, then
// last), each after its own setting up; false when a step failed.
struct Step {
  std::function<void()> set_up;
  std::function<ProcessRun()> run;
  ProcessRun result;
};
bool TakeTurn(int turn, std::vector<Step>& steps) {
  std::vector<size_t> order = {0, 1, 2};
  if (turn % 2 == 1) order = {1, 2, 0};
  for (size_t i : order) {
    if (steps[i].set_up) steps[i].set_up();
    steps[i].result = steps[i].run();
    if (steps[i].result.seconds < 0) return false;
  }
  return true;
}

std::string CopyOf(const std::string& from, const std::string& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
  return to;
}

void BM_Import(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  testing_support::TempDir dir;
  const std::string csv = dir.File("in.csv");
  WriteFile(csv, tool::SampleParticipantFile(0, rows));
  const std::string ours = dir.File("ours");
  const std::string rollback_db = dir.File("rollback.db"), wal_db = dir.File("wal.db");
  for (const Journal j : {Journal::kRollback, Journal::kWal}) {
    WriteFile(dir.File(j == Journal::kWal ? "wal.sql" : "rollback.sql"),
              Pragmas(j) + kTable + ImportLine(csv) + kIndexes);
  }
  Turns turns;
  int turn = 0;
  for (auto _ : state) {
    std::vector<Step> steps = {
        {[&] {
           std::filesystem::remove_all(ours);
           std::filesystem::create_directory(ours);
           Tool(ours, {"create"});
         },
         [&] { return Tool(ours, {"import", csv}); }, {}},
        {[&] { std::filesystem::remove(rollback_db); }, [&] { return Sqlite(rollback_db, dir.File("rollback.sql")); }, {}},
        {[&] {
           for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(wal_db + end);
         },
         [&] { return Sqlite(wal_db, dir.File("wal.sql")); }, {}},
    };
    if (!TakeTurn(turn++, steps)) {
      state.SkipWithError("an import failed (is the sqlite3 program installed?)");
      return;
    }
    state.SetIterationTime(steps[0].result.seconds);
    turns.Add(steps[0].result.seconds, steps[1].result.seconds, steps[2].result.seconds, steps[0].result.peak_mib);
  }
  if (OurParticipants(ours) != rows || SqliteRows(rollback_db, dir.File("count.sql")) != rows ||
      SqliteRows(wal_db, dir.File("count.sql")) != rows) {
    state.SkipWithError("an import did not store every row of the file");
    return;
  }
  turns.Report(state, rows >= 1000000 ? 0.2 : 0.25);
}

void BM_ImportIntoFilled(benchmark::State& state) {
  const auto filled = static_cast<std::uint32_t>(state.range(0));
  const auto rows = static_cast<std::uint32_t>(state.range(1));
  testing_support::TempDir dir;
  const std::string filled_csv = dir.File("filled.csv"), csv = dir.File("new.csv");
  WriteFile(filled_csv, tool::SampleParticipantFile(0, filled));
  WriteFile(csv, tool::SampleParticipantFile(filled, rows));
  // The filled fileblock and databases, each its fastest way, copied afresh every turn.
  const std::string ours_filled = dir.File("ours-filled");
  std::filesystem::create_directory(ours_filled);
  Tool(ours_filled, {"create"});
  Tool(ours_filled, {"import", filled_csv});
  const std::string rollback_filled = dir.File("rollback-filled.db"), wal_filled = dir.File("wal-filled.db");
  for (const Journal j : {Journal::kRollback, Journal::kWal}) {
    const std::string script = dir.File("fill.sql");
    WriteFile(script, Pragmas(j) + kTable + ImportLine(filled_csv) + kIndexes);
    Sqlite(j == Journal::kWal ? wal_filled : rollback_filled, script);
    WriteFile(dir.File(j == Journal::kWal ? "wal.sql" : "rollback.sql"), Pragmas(j) + ImportLine(csv));
  }
  const std::string ours = dir.File("ours"), rollback_db = dir.File("rollback.db"), wal_db = dir.File("wal.db");
  Turns turns;
  int turn = 0;
  for (auto _ : state) {
    std::vector<Step> steps = {
        {[&] { CopyOf(ours_filled, ours); }, [&] { return Tool(ours, {"import", csv}); }, {}},
        {[&] { CopyOf(rollback_filled, rollback_db); }, [&] { return Sqlite(rollback_db, dir.File("rollback.sql")); }, {}},
        {[&] {
           for (const char* end : {"-wal", "-shm"}) std::filesystem::remove(wal_db + end);
           CopyOf(wal_filled, wal_db);
         },
         [&] { return Sqlite(wal_db, dir.File("wal.sql")); }, {}},
    };
    if (!TakeTurn(turn++, steps)) {
      state.SkipWithError("an import failed");
      return;
    }
    state.SetIterationTime(steps[0].result.seconds);
    turns.Add(steps[0].result.seconds, steps[1].result.seconds, steps[2].result.seconds, steps[0].result.peak_mib);
  }
  if (OurParticipants(ours) != filled + rows || SqliteRows(rollback_db, dir.File("count.sql")) != filled + rows ||
      SqliteRows(wal_db, dir.File("count.sql")) != filled + rows) {
    state.SkipWithError("an import did not store every row of the file");
    return;
  }
  turns.Report(state, 0.35);
}

// A fileblock and both databases of N rows, as the imports above make them.
struct Filled {
  std::string ours, rollback_db, wal_db;
};
Filled MakeFilled(testing_support::TempDir& dir, std::uint32_t rows) {
  const std::string csv = dir.File("in.csv");
  WriteFile(csv, tool::SampleParticipantFile(0, rows));
  Filled f{dir.File("ours"), dir.File("rollback.db"), dir.File("wal.db")};
  std::filesystem::create_directory(f.ours);
  Tool(f.ours, {"create"});
  Tool(f.ours, {"import", csv});
  for (const Journal j : {Journal::kRollback, Journal::kWal}) {
    const std::string script = dir.File("fill.sql");
    WriteFile(script, Pragmas(j) + kTable + ImportLine(csv) + kIndexes);
    Sqlite(j == Journal::kWal ? f.wal_db : f.rollback_db, script);
  }
  return f;
}

void BM_Rebuild(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  testing_support::TempDir dir;
  const Filled f = MakeFilled(dir, rows);
  for (const Journal j : {Journal::kRollback, Journal::kWal}) {
    WriteFile(dir.File(j == Journal::kWal ? "wal.sql" : "rollback.sql"), Pragmas(j) + "REINDEX participants;\n");
  }
  Turns turns;
  int turn = 0;
  for (auto _ : state) {
    std::vector<Step> steps = {
        {nullptr, [&] { return Tool(f.ours, {"rebuild"}); }, {}},
        {nullptr, [&] { return Sqlite(f.rollback_db, dir.File("rollback.sql")); }, {}},
        {nullptr, [&] { return Sqlite(f.wal_db, dir.File("wal.sql")); }, {}},
    };
    if (!TakeTurn(turn++, steps)) {
      state.SkipWithError("a rebuild failed");
      return;
    }
    state.SetIterationTime(steps[0].result.seconds);
    turns.Add(steps[0].result.seconds, steps[1].result.seconds, steps[2].result.seconds, steps[0].result.peak_mib);
  }
  if (OurParticipants(f.ours) != rows) {
    state.SkipWithError("the rebuild lost participants");
    return;
  }
  turns.Report(state, rows >= 1000000 ? 0.3 : 0.4);
}

void BM_SaveModeChange(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  testing_support::TempDir dir;
  const Filled f = MakeFilled(dir, rows);
  // One participant not among the rows: added, then deleted again, every turn.
  const std::string one = tool::SampleParticipantFile(rows, 1);
  WriteFile(dir.File("one.csv"), one);
  const std::string values = one.substr(one.find('\n') + 1);
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (const char c : values) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\n' && c != '\r') {
      cell += c;
    }
  }
  cells.push_back(cell);
  std::string row;
  for (size_t i = 0; i < cells.size(); ++i) {
    std::string quoted_cell;
    for (const char c : cells[i]) quoted_cell += c == '\'' ? std::string("''") : std::string(1, c);
    row += (i == 0 ? "'" : ",'") + quoted_cell + "'";
  }
  for (const Journal j : {Journal::kRollback, Journal::kWal}) {
    const std::string mode = j == Journal::kWal ? "wal" : "rollback";
    WriteFile(dir.File(mode + "-insert.sql"), Pragmas(j) + "INSERT INTO participants VALUES(" + row + ");\n");
    WriteFile(dir.File(mode + "-delete.sql"), Pragmas(j) + "DELETE FROM participants WHERE last_name = '" +
                                                  cells[0] + "' AND first_name = '" + cells[1] + "';\n");
  }
  // The add, then the delete (in this order: the arguments of a call have none).
  const auto pair = [](const std::function<ProcessRun()>& add, const std::function<ProcessRun()>& remove) {
    const ProcessRun a = add();
    const ProcessRun b = remove();
    ProcessRun both;
    both.seconds = a.seconds < 0 || b.seconds < 0 ? -1 : a.seconds + b.seconds;
    both.peak_mib = std::max(a.peak_mib, b.peak_mib);
    return both;
  };
  const std::string one_csv = dir.File("one.csv");
  Turns turns;
  int turn = 0;
  for (auto _ : state) {
    std::vector<Step> steps = {
        {nullptr,
         [&] {
           return pair([&] { return Tool(f.ours, {"import", one_csv, "--save-mode"}); },
                       [&] { return Tool(f.ours, {"remove", one_csv, "--save-mode"}); });
         },
         {}},
        {nullptr,
         [&] {
           return pair([&] { return Sqlite(f.rollback_db, dir.File("rollback-insert.sql")); },
                       [&] { return Sqlite(f.rollback_db, dir.File("rollback-delete.sql")); });
         },
         {}},
        {nullptr,
         [&] {
           return pair([&] { return Sqlite(f.wal_db, dir.File("wal-insert.sql")); },
                       [&] { return Sqlite(f.wal_db, dir.File("wal-delete.sql")); });
         },
         {}},
    };
    if (!TakeTurn(turn++, steps)) {
      state.SkipWithError("a change failed");
      return;
    }
    state.SetIterationTime(steps[0].result.seconds);
    turns.Add(steps[0].result.seconds, steps[1].result.seconds, steps[2].result.seconds, steps[0].result.peak_mib);
  }
  if (OurParticipants(f.ours) != rows || SqliteRows(f.rollback_db, dir.File("count.sql")) != rows ||
      SqliteRows(f.wal_db, dir.File("count.sql")) != rows) {
    state.SkipWithError("a change was not undone: the counts differ");
    return;
  }
  turns.Report(state, 1.0);
}

bool Large() {
  const char* large = std::getenv("ARCHERY_BENCH_LARGE");
  return large != nullptr && std::string(large) == "1";
}

const bool kRegistered = [] {
  const auto line = [](const char* name, void (*fn)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  line("BM_Import", BM_Import)->Arg(100000)->Iterations(9);
  line("BM_Rebuild", BM_Rebuild)->Arg(100000)->Iterations(9);
  line("BM_SaveModeChange", BM_SaveModeChange)->Arg(100000)->Iterations(21);
  line("BM_ImportIntoFilled", BM_ImportIntoFilled)->Args({100000, 10000})->Iterations(7);
  if (Large()) {
    line("BM_Import", BM_Import)->Arg(1000000)->Iterations(5);
    line("BM_ImportIntoFilled", BM_ImportIntoFilled)->Args({1000000, 100000})->Iterations(5);
    line("BM_Rebuild", BM_Rebuild)->Arg(1000000)->Iterations(5);
    line("BM_SaveModeChange", BM_SaveModeChange)->Arg(1000000)->Iterations(21);
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int may_use = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  benchmark::AddCustomContext("cores_it_may_use", std::to_string(may_use));
  benchmark::AddCustomContext("load_average_at_start", std::to_string(load[0]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  getloadavg(load, 3);
  std::fprintf(stderr, "load average at the end: %.2f\n", load[0]);
  return 0;
}
