// archery-tool's import of a CSV file of N participants, beside the sqlite3 shell's own
// CSV import (.import) of the same file into a table with the same five indexes, in the
// same run and on the same disk.
//
// Ours: `archery-tool import` run through RunTool on a fresh empty fileblock (not Save
// mode): every row read, converted and checked as the participant form would check it,
// the name looked up, the record stored and its five keys inserted; the fileblock closed
// (headers and pages written). The benchmark's time is this import.
// SQLite: the sqlite3 program started on a fresh database file, the table and its five
// indexes created ((last_name, first_name) unique, the total of the four scores
// descending, city, class, home club), then `.import --csv --skip 1` of the file. Its
// time (sqlite_ms) is measured around the whole sqlite3 process, start-up included.
// sqlite3 stores the text as it stands; it converts and checks nothing.
// The ratio is ours / sqlite3 (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/temp_dir.h"
#include "tool/commands.h"
#include "tool/sample_participants.h"

namespace {

constexpr const char* kSqliteSchema =
    "CREATE TABLE participants(last_name TEXT, first_name TEXT, address TEXT, city TEXT,\n"
    "  province TEXT, postal_code TEXT, telephone TEXT, home_club TEXT, category TEXT,\n"
    "  class TEXT, sponsored TEXT, company TEXT, score1 INTEGER, score2 INTEGER,\n"
    "  score3 INTEGER, score4 INTEGER);\n"
    "CREATE UNIQUE INDEX by_name ON participants(last_name, first_name);\n"
    "CREATE INDEX by_total ON participants((score1 + score2 + score3 + score4) DESC);\n"
    "CREATE INDEX by_city ON participants(city);\n"
    "CREATE INDEX by_class ON participants(class);\n"
    "CREATE INDEX by_club ON participants(home_club);\n";

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

int RunTool(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"-C", dir});
  std::istringstream in;
  std::ostringstream out, err;
  return tool::RunTool(args, tool::Streams{in, out, err, false});
}

// Seconds the sqlite3 shell takes to create the table and import the file; < 0 on failure.
double SqliteImportSeconds(const testing_support::TempDir& dir) {
  WriteFile(dir.File("import.sql"),
            std::string(kSqliteSchema) + ".import --csv --skip 1 " + dir.File("in.csv") + " participants\n");
  const std::string command = "sqlite3 -bail " + dir.File("sqlite.db") + " < " + dir.File("import.sql") +
                              " > /dev/null";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto stop = std::chrono::steady_clock::now();
  if (status != 0) return -1;
  return std::chrono::duration<double>(stop - start).count();
}

void BM_ImportBesideSqlite(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const std::string file = tool::SampleParticipantFile(0, rows);
  double sqlite_seconds = 0, ours_seconds = 0;
  for (auto _ : state) {
    testing_support::TempDir dir;
    WriteFile(dir.File("in.csv"), file);
    if (RunTool(dir.path().string(), {"create"}) != tool::kExitOk) {
      state.SkipWithError("create failed");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    const int code = RunTool(dir.path().string(), {"import", "in.csv"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != tool::kExitOk) {
      state.SkipWithError("import failed");
      break;
    }
    state.SetIterationTime(seconds);
    ours_seconds += seconds;
    const double theirs = SqliteImportSeconds(dir);
    if (theirs < 0) {
      state.SkipWithError("sqlite3 .import failed (is the sqlite3 program installed?)");
      break;
    }
    sqlite_seconds += theirs;
  }
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  state.counters["rows_per_s"] = benchmark::Counter(rows * n / ours_seconds);
  state.counters["sqlite_ms"] = benchmark::Counter(1000 * sqlite_seconds / n);
  state.counters["ours_ms"] = benchmark::Counter(1000 * ours_seconds / n);
  state.counters["ours/sqlite"] = benchmark::Counter(ours_seconds / sqlite_seconds);
  state.SetItemsProcessed(static_cast<int64_t>(rows) * state.iterations());
}

BENCHMARK(BM_ImportBesideSqlite)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
