// The rebuild of a fileblock of N participant-like records (180 bytes, five keys of
// lengths 30, 5, 15, 10 and 26), beside SQLite's REINDEX of the same five indexes over
// the same rows, in the same run and on the same disk.
//
// Reported per size: the rebuild's time (the benchmark's time: from StartRecordStore to
// StopRecordStore around FileblockRebuild, in the child below), of it the record copy and
// the sort and tree of index 1, up to the first report of index building (copy_ms),
// SQLite's REINDEX time (reindex_ms), their ratio (rebuild / reindex), and the memory of
// the rebuild: it runs in a fresh process of its own (this program started again to do
// only the rebuild, so the pool's buffers count as they are touched), and peak_MiB is
// that process's peak resident set (ru_maxrss) less the same program's when it does
// nothing; pool_MiB is the size of the pool's buffers, most of which a rebuild never
// touches.
//
// The rebuild rewrites the data file as well as building the indexes (it moves the data
// file aside and copies every live record); REINDEX rebuilds the indexes of a table that
// stays where it is. Both commit to the device (SQLite with its default synchronous=FULL
// and rollback journal); SQLite's page cache is given our pool's budget of 64 MiB.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "store/internal/index_file.h"
#include "store/isam.h"
#include "store/internal/page_pool.h"
#include "testing/participant_records.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::kIndexCount;
using testing_support::kKeyDefinitions;
using testing_support::kRecordLength;

void Check(bool ok, const char* what, benchmark::State& state) {
  if (!ok) state.SkipWithError(what);
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    sqlite3_free(error);
  }
}

// The same rows in both stores: the participants through the record store (without
// keys: the rebuild builds them), and in SQLite a table of each record with its five
// keys in their stored form, under five indexes.
void MakeWorkload(const std::string& name, const std::string& database, int64_t count,
                  benchmark::State& state) {
  StartRecordStore(0, 10000, 0);
  FileblockCreate(name, kRecordLength, kIndexCount, kKeyDefinitions);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  Check(IsamSuccess, "cannot open the fileblock", state);

  sqlite3* db = nullptr;
  sqlite3_open(database.c_str(), &db);
  Exec(db, "CREATE TABLE participant(id INTEGER PRIMARY KEY, k1 BLOB, k2 BLOB, k3 BLOB, "
           "k4 BLOB, k5 BLOB, record BLOB)");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO participant VALUES(?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                     nullptr);
  for (int64_t n = 0; n < count && IsamSuccess; ++n) {
    const std::vector<uint8_t> record = testing_support::MakeParticipant(static_cast<uint32_t>(n));
    RecordRef ref = 0;
    RecordInsert(fb, ref, record);
    sqlite3_bind_int64(insert, 1, ref);
    std::string keys[5];
    for (int key = 1; key <= 5; ++key) {
      keys[key - 1] = testing_support::StoredParticipantLikeKey(record, key);
      sqlite3_bind_blob(insert, key + 1, keys[key - 1].data(), static_cast<int>(keys[key - 1].size()),
                        SQLITE_STATIC);
    }
    sqlite3_bind_blob(insert, 7, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  Exec(db, "CREATE UNIQUE INDEX i1 ON participant(k1)");
  for (const char* sql : {"CREATE INDEX i2 ON participant(k2)", "CREATE INDEX i3 ON participant(k3)",
                          "CREATE INDEX i4 ON participant(k4)", "CREATE INDEX i5 ON participant(k5)"}) {
    Exec(db, sql);
  }
  sqlite3_close(db);
  FileblockClose(fb);
  Check(IsamSuccess, "cannot write the fileblock", state);
  StopRecordStore();
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What a run of this program as a child gave: its time, its peak resident set and the
// time its rebuild's copy took (what it wrote to its standard output).
struct ChildRun {
  bool ok = false;
  double seconds = 0;
  double peak_mib = 0;
  double copy_seconds = 0;
  double rebuild_seconds = 0;  // as the child measured it, without its own start
};

ChildRun RunChild(const std::vector<std::string>& args) {
  int pipe_fds[2];
  ChildRun run;
  if (pipe(pipe_fds) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    std::vector<char*> argv{const_cast<char*>("rebuild_bench")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  char text[64] = {};
  const ssize_t got = read(pipe_fds[0], text, sizeof text - 1);
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.seconds = Seconds(start);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;
  if (got > 0) std::sscanf(text, "%lf %lf", &run.copy_seconds, &run.rebuild_seconds);
  return run;
}

// The child's part: the rebuild alone, the store started for it.
int RebuildOnly(const std::string& name) {
  const auto start = std::chrono::steady_clock::now();
  StartRecordStore(0, 10000, 0);
  double copy = 0;
  SetRebuildProgressProc([&](int key_number, int32_t, int32_t, std::span<const uint8_t>) {
    if (key_number == 1 && copy == 0) copy = Seconds(start);
    return true;
  });
  FileblockRebuild(name, kRecordLength, kIndexCount, kKeyDefinitions, testing_support::ParticipantLikeKey);
  const bool ok = IsamSuccess;
  StopRecordStore();
  std::printf("%.6f %.6f\n", copy, Seconds(start));
  return ok ? 0 : 1;
}

void BM_RebuildBesideReindex(benchmark::State& state) {
  const int64_t count = state.range(0);
  testing_support::TempDir dir;
  const std::string name = dir.File("Arch");
  const std::string database = dir.File("arch.sqlite");
  MakeWorkload(name, database, count, state);

  const double baseline_mib = RunChild({"--nothing"}).peak_mib;
  double reindex_seconds = 0;
  double rebuild_seconds = 0;
  double peak_mib = 0;
  double pool_bytes = 0;
  double copy_seconds = 0;
  for (auto _ : state) {
    const ChildRun run = RunChild({"--rebuild", name});
    const double seconds = run.rebuild_seconds;
    Check(run.ok, "the rebuild failed", state);
    peak_mib = std::max(peak_mib, run.peak_mib - baseline_mib);
    const double copy = run.copy_seconds;
    StartRecordStore(0, 10000, 0);
    pool_bytes = static_cast<double>(store::PoolBufferCount()) * sizeof(store::IndexPage);
    StopRecordStore();
    state.SetIterationTime(seconds);
    rebuild_seconds += seconds;
    copy_seconds += copy;

    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    Exec(db, "PRAGMA cache_size=-65536");  // our pool's budget, 64 MiB
    const auto reindex_start = std::chrono::steady_clock::now();
    Exec(db, "REINDEX participant");
    reindex_seconds += Seconds(reindex_start);
    sqlite3_close(db);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["copy_ms"] = 1000 * copy_seconds / iterations;
  state.counters["reindex_ms"] = 1000 * reindex_seconds / iterations;
  state.counters["ratio"] = rebuild_seconds / reindex_seconds;
  state.counters["peak_MiB"] = peak_mib;
  state.counters["pool_MiB"] = pool_bytes / (1024 * 1024);
  state.counters["records"] = static_cast<double>(count);
}

BENCHMARK(BM_RebuildBesideReindex)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildBesideReindex)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A million records take minutes to set up: with ARCHERY_BENCH_LARGE=1 (make bench-large).
const bool kLarge = [] {
  const char* large = std::getenv("ARCHERY_BENCH_LARGE");
  if (large != nullptr && std::string(large) == "1") {
    benchmark::RegisterBenchmark("BM_RebuildBesideReindex", BM_RebuildBesideReindex)
        ->Arg(1000000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--rebuild") return RebuildOnly(argv[2]);
  if (argc == 2 && std::string(argv[1]) == "--nothing") return 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
