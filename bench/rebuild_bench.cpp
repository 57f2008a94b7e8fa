// The rebuild of a fileblock of N participant-like records (180 bytes, five keys of
// lengths 30, 5, 15, 10 and 26), beside SQLite's REINDEX of the same five indexes over
// the same rows, in the same run and on the same disk.
//
// Reported per size: the rebuild's time (the benchmark's time), of it the record copy
// up to the first index (copy_ms), SQLite's REINDEX time
// (reindex_ms), their ratio (rebuild / reindex), and the memory of the rebuild: the rise
// of the process's peak resident set during the rebuild (peak_MiB, from VmHWM after
// resetting it; the page pool is built fresh before each rebuild, so the pages it uses
// count) and the bytes of the pool's buffers (pool_MiB).
//
// The rebuild rewrites the data file as well as building the indexes (it moves the data
// file aside and copies every live record); REINDEX rebuilds the indexes of a table that
// stays where it is. Both commit to the device (SQLite with its default synchronous=FULL
// and rollback journal); SQLite's page cache is given our pool's budget of 64 MiB.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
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

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM"), or -1.
long StatusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string prefix = field;
  prefix.push_back(':');
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

// Lowers the peak resident set to the present one (Linux: clear_refs 5).
bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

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

void BM_RebuildBesideReindex(benchmark::State& state) {
  const int64_t count = state.range(0);
  testing_support::TempDir dir;
  const std::string name = dir.File("Arch");
  const std::string database = dir.File("arch.sqlite");
  MakeWorkload(name, database, count, state);

  double reindex_seconds = 0;
  double rebuild_seconds = 0;
  long peak_kb = 0;
  double pool_bytes = 0;
  double copy_seconds = 0;
  // The moment the record copy ends: the first report of index building.
  std::chrono::steady_clock::time_point start;
  bool copied = false;
  SetRebuildProgressProc([&](int key_number, int32_t, int32_t, std::span<const uint8_t>) {
    if (key_number == 1 && !copied) {
      copied = true;
      copy_seconds += Seconds(start);
    }
  });
  for (auto _ : state) {
    // A fresh pool for every rebuild, so that the memory it touches is counted.
    StartRecordStore(0, 10000, 0);
    pool_bytes = static_cast<double>(store::PoolBufferCount()) * sizeof(store::IndexPage);
    const bool peak_known = ResetPeakMemory();
    const long resident_before = StatusKilobytes("VmRSS");
    copied = false;
    start = std::chrono::steady_clock::now();
    FileblockRebuild(name, kRecordLength, kIndexCount, kKeyDefinitions,
                     testing_support::ParticipantLikeKey);
    const double seconds = Seconds(start);
    Check(IsamSuccess, "the rebuild failed", state);
    if (peak_known) peak_kb = std::max(peak_kb, StatusKilobytes("VmHWM") - resident_before);
    StopRecordStore();
    state.SetIterationTime(seconds);
    rebuild_seconds += seconds;

    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    Exec(db, "PRAGMA cache_size=-65536");  // our pool's budget, 64 MiB
    const auto reindex_start = std::chrono::steady_clock::now();
    Exec(db, "REINDEX participant");
    reindex_seconds += Seconds(reindex_start);
    sqlite3_close(db);
  }
  SetRebuildProgressProc(nullptr);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["copy_ms"] = 1000 * copy_seconds / iterations;
  state.counters["reindex_ms"] = 1000 * reindex_seconds / iterations;
  state.counters["ratio"] = rebuild_seconds / reindex_seconds;
  state.counters["peak_MiB"] = static_cast<double>(peak_kb) / 1024;
  state.counters["pool_MiB"] = pool_bytes / (1024 * 1024);
  state.counters["records"] = static_cast<double>(count);
}

BENCHMARK(BM_RebuildBesideReindex)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildBesideReindex)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildBesideReindex)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
