// archery-tool's import of a CSV file of N participants, beside the sqlite3 shell's own
// CSV import (.import) of the same file, in the same run and on the same disk, whole
// processes each.
//
// Ours: the built `archery-tool import in.csv` on a fresh empty fileblock (not Save mode,
// so one bulk load): every row read, converted and checked as the participant form would
// check it, its name tested, its record stored, the indexes built at the end, the
// fileblock closed. Timed around the process; its peak resident set (ru_maxrss) is
// ours_peak_MiB.
// SQLite, two ways, timed around the sqlite3 process, start-up included:
//   sqlite_ms       the table and its five indexes created first ((last_name, first_name)
//                   unique, the total of the four scores descending, city, class, home
//                   club), then `.import --csv --skip 1`;
//   sqlite_fast_ms  the table alone, the import, then the five indexes created: SQLite's
//                   fastest way to load a table, and the peer the ratio ours/sqlite_fast
//                   is taken against.
// sqlite3 stores the text as it stands; it converts and checks nothing.
//
// BM_ImportIntoFilled: the same, N new participants into a fileblock (and a table with
// its indexes) already holding `filled` participants; only the second import is timed.
//
// After each import (untimed) the fileblock and every table must hold every row of the
// file (archery-tool stats; SELECT count(*)): an import that refused or lost rows would
// be timed doing less work, so the line fails instead.
//
// The million-row lines take minutes of setting up: they run with ARCHERY_BENCH_LARGE=1
// (make bench-large), not in make bench.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "process_run.h"
#include "testing/temp_dir.h"
#include "tool/sample_participants.h"

namespace {

using bench_support::kIndexes;
using bench_support::kTable;
using bench_support::WriteFile;


using bench_support::ProcessRun;

ProcessRun Run(const std::vector<std::string>& argv, const std::string& input = "", const std::string& output = "") {
  return bench_support::Run(argv, argv[0] == ARCHERY_TOOL_PROGRAM, input, output);
}

ProcessRun Ours(const testing_support::TempDir& dir, const std::string& csv) {
  return Run({ARCHERY_TOOL_PROGRAM, "-C", dir.path().string(), "import", csv});
}

bool Create(const testing_support::TempDir& dir) {
  return Run({ARCHERY_TOOL_PROGRAM, "-C", dir.path().string(), "create", "--force"}).seconds >= 0;
}

// The sqlite3 shell on database `db` running `script`.
ProcessRun Sqlite(const testing_support::TempDir& dir, const std::string& db, const std::string& script) {
  WriteFile(dir.File("script.sql"), script);
  return Run({"sqlite3", "-bail", dir.File(db)}, dir.File("script.sql"));
}

// The participants the fileblock in dir holds, as archery-tool stats tells them; -1 when
// it cannot tell.
long OurParticipants(const testing_support::TempDir& dir) {
  const std::string out = dir.File("stats.txt");
  if (Run({ARCHERY_TOOL_PROGRAM, "-C", dir.path().string(), "stats"}, "", out).seconds < 0) return -1;
  std::ifstream in(out);
  std::string word;
  long n = -1;
  return in >> word >> n && word == "participants" ? n : -1;
}

// The rows of the table in database `db`; -1 when it cannot be read.
long SqliteRows(const testing_support::TempDir& dir, const std::string& db) {
  sqlite3* handle = nullptr;
  long n = -1;
  if (sqlite3_open_v2(dir.File(db).c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM participants", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
      n = static_cast<long>(sqlite3_column_int64(count, 0));
    }
    sqlite3_finalize(count);
  }
  sqlite3_close(handle);
  return n;
}

std::string ImportLine(const std::string& csv) { return ".import --csv --skip 1 " + csv + " participants\n"; }

void Report(benchmark::State& state, double ours, double sqlite, double sqlite_fast, double peak) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = 1000 * ours / n;
  state.counters["sqlite_ms"] = 1000 * sqlite / n;
  state.counters["sqlite_fast_ms"] = 1000 * sqlite_fast / n;
  state.counters["ours/sqlite"] = ours / sqlite;
  state.counters["ours/sqlite_fast"] = ours / sqlite_fast;
  state.counters["ours_peak_MiB"] = peak;
}

void BM_ImportBesideSqlite(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  testing_support::TempDir files;
  WriteFile(files.File("in.csv"), tool::SampleParticipantFile(0, rows));
  double ours = 0, sqlite = 0, sqlite_fast = 0, peak = 0;
  for (auto _ : state) {
    testing_support::TempDir dir;
    if (!Create(dir)) {
      state.SkipWithError("create failed");
      break;
    }
    const ProcessRun run = Ours(dir, files.File("in.csv"));
    const ProcessRun theirs = Sqlite(dir, "a.db", std::string(kTable) + kIndexes + ImportLine(files.File("in.csv")));
    const ProcessRun fast = Sqlite(dir, "b.db", std::string(kTable) + ImportLine(files.File("in.csv")) + kIndexes);
    if (run.seconds < 0 || theirs.seconds < 0 || fast.seconds < 0) {
      state.SkipWithError("an import failed (is the sqlite3 program installed?)");
      break;
    }
    if (OurParticipants(dir) != rows || SqliteRows(dir, "a.db") != rows || SqliteRows(dir, "b.db") != rows) {
      state.SkipWithError("an import did not store every row of the file");
      break;
    }
    state.SetIterationTime(run.seconds);
    ours += run.seconds;
    sqlite += theirs.seconds;
    sqlite_fast += fast.seconds;
    peak = std::max(peak, run.peak_mib);
  }
  if (state.iterations() == 0) return;
  Report(state, ours, sqlite, sqlite_fast, peak);
  state.SetItemsProcessed(static_cast<int64_t>(rows) * state.iterations());
}

void BM_ImportIntoFilled(benchmark::State& state) {
  const auto filled = static_cast<std::uint32_t>(state.range(0));
  const auto rows = static_cast<std::uint32_t>(state.range(1));
  testing_support::TempDir files;
  WriteFile(files.File("filled.csv"), tool::SampleParticipantFile(0, filled));
  WriteFile(files.File("new.csv"), tool::SampleParticipantFile(filled, rows));
  double ours = 0, sqlite = 0, peak = 0;
  for (auto _ : state) {
    testing_support::TempDir dir;
    // Set up, untimed: both filled their fastest way.
    const bool ready = Create(dir) && Ours(dir, files.File("filled.csv")).seconds >= 0 &&
                       Sqlite(dir, "a.db", std::string(kTable) + ImportLine(files.File("filled.csv")) + kIndexes)
                               .seconds >= 0;
    if (!ready) {
      state.SkipWithError("setting up failed");
      break;
    }
    const ProcessRun run = Ours(dir, files.File("new.csv"));
    const ProcessRun theirs = Sqlite(dir, "a.db", ImportLine(files.File("new.csv")));
    if (run.seconds < 0 || theirs.seconds < 0) {
      state.SkipWithError("an import failed");
      break;
    }
    if (OurParticipants(dir) != filled + rows || SqliteRows(dir, "a.db") != filled + rows) {
      state.SkipWithError("an import did not store every row of the file");
      break;
    }
    state.SetIterationTime(run.seconds);
    ours += run.seconds;
    sqlite += theirs.seconds;
    peak = std::max(peak, run.peak_mib);
  }
  if (state.iterations() == 0) return;
  Report(state, ours, sqlite, sqlite, peak);
}

bool Large() {
  const char* large = std::getenv("ARCHERY_BENCH_LARGE");
  return large != nullptr && std::string(large) == "1";
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BM_ImportBesideSqlite", BM_ImportBesideSqlite)
      ->Arg(10000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ImportIntoFilled", BM_ImportIntoFilled)
      ->Args({100000, 10000})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
  if (Large()) {
    benchmark::RegisterBenchmark("BM_ImportBesideSqlite", BM_ImportBesideSqlite)
        ->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ImportIntoFilled", BM_ImportIntoFilled)
        ->Args({1000000, 100000})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
