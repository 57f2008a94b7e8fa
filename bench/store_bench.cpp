// The B-tree indexes beside SQLite, doing the same work in the same run.
//
// For N random 30-character keys (10,000, 100,000, 1,000,000): insert all, find each
// exactly (in another random order), scan all in key order, remove all. Our side is one
// index of key length 30 in a fileblock on disk, normal mode (no Save mode); SQLite is one
// B-tree too, a table t(key TEXT PRIMARY KEY, ref INTEGER) WITHOUT ROWID, so that a find
// and a scan read the key and its ref from one tree as ours do, in a file,
// synchronous=OFF, journal_mode=OFF, one transaction per phase, and a page cache as large
// as our pool's budget. Insert and remove include writing everything to the files (our
// FileblockFlush, SQLite's COMMIT). SQLite does not sync to the device; ours does, as a
// fileblock always does: four commits (fsync) in each of the insert and remove phases,
// the first change's UpdateFlag and the flush's index file, records and UpdateFlag 0.
//
// Each line reports our time per operation as the benchmark time, and the counters
// store_ns (ours), sqlite_ns and sqlite/store (how many times faster we are).
//
// ParticipantWorkingSet builds a 100,000-participant fileblock (5 indexes, key lengths
// 30, 5, 15, 10, 26) and shows that the pool holds its whole index working set: after a
// flush, finding every entry of every index reads no page from the file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/fault_files.h"
#include "store/index_shape.h"
#include "store/isam.h"
#include "store/internal/page_pool.h"
#include "testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::vector<std::string> RandomKeys(size_t n, uint32_t seed, int length) {
  std::mt19937_64 rng(seed);
  std::vector<std::string> keys(n);
  for (std::string& k : keys) {
    k.resize(static_cast<size_t>(length));
    for (char& c : k) c = static_cast<char>('A' + rng() % 26);
  }
  return keys;
}

class Sqlite {
 public:
  explicit Sqlite(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    Exec("PRAGMA synchronous=OFF");
    Exec("PRAGMA journal_mode=OFF");
    Exec("PRAGMA cache_size=-" + std::to_string(store::kPoolBudgetBytes / 1024));
    Exec("CREATE TABLE t(key TEXT PRIMARY KEY, ref INTEGER) WITHOUT ROWID");
    sqlite3_prepare_v2(db_, "INSERT INTO t(ref, key) VALUES(?, ?)", -1, &insert_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT ref FROM t WHERE key = ?", -1, &find_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT key, ref FROM t ORDER BY key", -1, &scan_, nullptr);
    sqlite3_prepare_v2(db_, "DELETE FROM t WHERE key = ?", -1, &remove_, nullptr);
  }
  ~Sqlite() {
    for (sqlite3_stmt* s : {insert_, find_, scan_, remove_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  void Exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

  bool Insert(const std::vector<std::string>& keys) {
    Exec("BEGIN");
    for (size_t i = 0; i < keys.size(); ++i) {
      sqlite3_bind_int(insert_, 1, static_cast<int>(i + 1));
      sqlite3_bind_text(insert_, 2, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
      if (sqlite3_step(insert_) != SQLITE_DONE) return false;
      sqlite3_reset(insert_);
    }
    Exec("COMMIT");
    return true;
  }
  int64_t Find(const std::vector<std::string>& keys) {
    Exec("BEGIN");
    int64_t sum = 0;
    for (const std::string& k : keys) {
      sqlite3_bind_text(find_, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      if (sqlite3_step(find_) == SQLITE_ROW) sum += sqlite3_column_int(find_, 0);
      sqlite3_reset(find_);
    }
    Exec("COMMIT");
    return sum;
  }
  size_t Scan() {
    Exec("BEGIN");
    size_t n = 0;
    std::string key;
    while (sqlite3_step(scan_) == SQLITE_ROW) {
      key.assign(reinterpret_cast<const char*>(sqlite3_column_text(scan_, 0)),
                 static_cast<size_t>(sqlite3_column_bytes(scan_, 0)));
      n += sqlite3_column_int(scan_, 1) > 0;
    }
    sqlite3_reset(scan_);
    Exec("COMMIT");
    return n;
  }
  bool Remove(const std::vector<std::string>& keys) {
    Exec("BEGIN");
    for (const std::string& k : keys) {
      sqlite3_bind_text(remove_, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      if (sqlite3_step(remove_) != SQLITE_DONE) return false;
      sqlite3_reset(remove_);
    }
    Exec("COMMIT");
    return true;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* find_ = nullptr;
  sqlite3_stmt* scan_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
};

// Both stores over the same keys, kept from one benchmark to the next of the same N.
struct World {
  explicit World(size_t n)
      : keys(RandomKeys(n, 42, 30)), probe(keys), sqlite(dir.File("bench.db")) {
    std::shuffle(probe.begin(), probe.end(), std::mt19937(7));
    const KeyDefinition definition{30, false};
    FileblockCreate(dir.File("Bench"), 21, 1, std::span(&definition, 1));
    FileblockOpen(fb, dir.File("Bench"), false, false, false, false);
  }
  ~World() { FileblockClose(fb); }

  testing_support::TempDir dir;
  std::vector<std::string> keys;
  std::vector<std::string> probe;
  Sqlite sqlite;
  Fileblock* fb = nullptr;
  bool filled = false;
};

std::unique_ptr<World> g_world;

void StartStore() {
  static bool started = false;
  if (!started) StartRecordStore(0, 10000, 0);
  started = true;
}

bool StoreInsert(World& w) {
  for (size_t i = 0; i < w.keys.size(); ++i) {
    IndexInsert(w.fb, 1, static_cast<RecordRef>(i + 1), w.keys[i]);
    if (!IsamSuccess) return false;
  }
  FileblockFlush(w.fb);
  return IsamSuccess;
}

// The world for n keys, filled (untimed) unless the insert benchmark is about to fill it.
World& WorldFor(size_t n, bool fill) {
  StartStore();
  if (!g_world || g_world->keys.size() != n || (!fill && !g_world->filled)) {
    g_world.reset();
    g_world = std::make_unique<World>(n);
    if (!fill) {
      g_world->filled = StoreInsert(*g_world) && g_world->sqlite.Insert(g_world->keys);
    }
  }
  return *g_world;
}

void Report(benchmark::State& state, size_t n, double store_s, double sqlite_s) {
  state.SetIterationTime(store_s);
  state.SetItemsProcessed(static_cast<int64_t>(n));
  state.counters["store_ns"] = store_s * 1e9 / static_cast<double>(n);
  state.counters["sqlite_ns"] = sqlite_s * 1e9 / static_cast<double>(n);
  state.counters["sqlite/store"] = sqlite_s / store_s;
}

void BM_Insert(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    g_world.reset();
    World& w = WorldFor(n, true);
    auto t0 = Clock::now();
    bool ok = StoreInsert(w);
    double ours = Seconds(t0);
    t0 = Clock::now();
    ok = w.sqlite.Insert(w.keys) && ok;
    double theirs = Seconds(t0);
    if (!ok) state.SkipWithError("insert failed");
    w.filled = ok;
    Report(state, n, ours, theirs);
    IndexShape shape;
    IndexMeasure(w.fb, 1, shape);
    state.counters["pages"] = static_cast<double>(shape.pages_in_use);
  }
}

void BM_Find(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  World& w = WorldFor(n, false);
  for (auto _ : state) {
    auto t0 = Clock::now();
    int64_t sum = 0;
    for (const std::string& k : w.probe) {
      RecordRef ref = 0;
      IndexFind(w.fb, 1, ref, k);
      sum += ref;
    }
    double ours = Seconds(t0);
    t0 = Clock::now();
    int64_t theirs_sum = w.sqlite.Find(w.probe);
    double theirs = Seconds(t0);
    int64_t want = static_cast<int64_t>(n) * static_cast<int64_t>(n + 1) / 2;
    if (sum != want || theirs_sum != want) state.SkipWithError("a key was not found");
    Report(state, n, ours, theirs);
  }
}

void BM_Scan(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  World& w = WorldFor(n, false);
  for (auto _ : state) {
    auto t0 = Clock::now();
    size_t count = 0;
    RecordRef ref = 0;
    std::string key;
    IndexResetPosition(w.fb, 1);
    for (IndexNext(w.fb, 1, ref, key); IsamSuccess; IndexNext(w.fb, 1, ref, key)) ++count;
    double ours = Seconds(t0);
    t0 = Clock::now();
    size_t theirs_count = w.sqlite.Scan();
    double theirs = Seconds(t0);
    if (count != n || theirs_count != n) state.SkipWithError("the scan missed entries");
    Report(state, n, ours, theirs);
  }
}

void BM_Remove(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  World& w = WorldFor(n, false);
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
      IndexRemove(w.fb, 1, static_cast<RecordRef>(i + 1), w.probe[i]);
      ok = IsamSuccess;
    }
    FileblockFlush(w.fb);
    ok = ok && IsamSuccess && KeyCount(w.fb, 1) == 0;
    double ours = Seconds(t0);
    t0 = Clock::now();
    ok = w.sqlite.Remove(w.probe) && ok;
    double theirs = Seconds(t0);
    if (!ok) state.SkipWithError("remove failed");
    Report(state, n, ours, theirs);
  }
  g_world.reset();  // emptied: the next benchmark builds its own
}

void BM_ParticipantWorkingSet(benchmark::State& state) {
  StartStore();
  g_world.reset();
  const std::vector<KeyDefinition> definitions = {{30, false}, {5, true}, {15, true}, {10, true}, {26, true}};
  const size_t n = 100000;
  std::vector<std::vector<std::string>> keys;
  for (int k = 0; k < 5; ++k) keys.push_back(RandomKeys(n, 100 + k, definitions[k].length));
  for (auto _ : state) {
    store::ScopedFaultFiles files;  // in memory, so its counters show every page read
    FileblockCreate("Arch", 180, 5, definitions);
    Fileblock* fb = nullptr;
    FileblockOpen(fb, "Arch", false, false, false, false);
    std::vector<uint8_t> record(180, 0);
    for (size_t i = 0; i < n && IsamSuccess; ++i) {
      RecordRef ref = 0;
      RecordInsert(fb, ref, record);
      for (int k = 1; k <= 5 && IsamSuccess; ++k) IndexInsert(fb, k, ref, keys[k - 1][i]);
    }
    FileblockFlush(fb);
    if (!IsamSuccess) state.SkipWithError("building the fileblock failed");
    uint64_t pages = 0;
    for (int k = 1; k <= 5; ++k) {
      IndexShape shape;
      IndexMeasure(fb, k, shape);
      pages += shape.pages_in_use;
    }
    files->ResetCounters();
    auto t0 = Clock::now();
    size_t found = 0;
    for (int k = 1; k <= 5; ++k) {
      for (size_t i = 0; i < n; ++i) {
        RecordRef ref = 0;
        IndexFind(fb, k, ref, keys[k - 1][i]);
        found += IsamSuccess;
      }
    }
    state.SetIterationTime(Seconds(t0));
    if (found != 5 * n) state.SkipWithError("an entry was not found");
    state.counters["pages_in_use"] = static_cast<double>(pages);
    state.counters["pool_buffers"] = store::PoolBufferCount();
    state.counters["pool_MiB"] =
        static_cast<double>(store::PoolBufferCount()) * store::kBufferBytes / (1 << 20);
    state.counters["page_reads"] = static_cast<double>(files->reads());
    state.SetItemsProcessed(static_cast<int64_t>(5 * n));
    FileblockClose(fb);
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Insert)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_Find)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_Scan)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_Remove)->Arg(10000)->Apply(Sizes);
BENCHMARK(BM_Insert)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_Find)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_Scan)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_Remove)->Arg(100000)->Apply(Sizes);
BENCHMARK(BM_Insert)->Arg(1000000)->Apply(Sizes);
BENCHMARK(BM_Find)->Arg(1000000)->Apply(Sizes);
BENCHMARK(BM_Scan)->Arg(1000000)->Apply(Sizes);
BENCHMARK(BM_Remove)->Arg(1000000)->Apply(Sizes);
BENCHMARK(BM_ParticipantWorkingSet)->Apply(Sizes);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_world.reset();
  StopRecordStore();
  return 0;
}
