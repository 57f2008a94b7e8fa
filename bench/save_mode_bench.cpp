// The cost of Save mode: adding, changing and deleting participants (a record and five
// keys) with every change journaled and on the device before it returns, call by call
// or as one unit per participant, and importing 2,000 of them in units of 500 or of one
// row, beside SQLite doing the same rows with as many durable transactions
// (synchronous=FULL, the same five indexes). Real files in a temporary directory; commits (fsyncs) are counted.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "store/isam.h"
#include "store/internal/save_mode_test_support.h"
#include "testing/temp_dir.h"

namespace {

using store::save_test::Participant;
using store::save_test::ChangedParticipant;
using store::save_test::MakeParticipant;

// POSIX file services that count commits.
class CountingFiles : public store::FileServices {
 public:
  class CountingFile : public store::File {
   public:
    CountingFile(std::unique_ptr<store::File> file, uint64_t& commits)
        : file_(std::move(file)), commits_(commits) {}
    store::Status ReadAt(uint64_t o, std::span<uint8_t> out, size_t* got) override {
      return file_->ReadAt(o, out, got);
    }
    store::Status WriteAt(uint64_t o, std::span<const uint8_t> data) override {
      return file_->WriteAt(o, data);
    }
    store::Status Size(uint64_t& size) override { return file_->Size(size); }
    store::Status Truncate(uint64_t size) override { return file_->Truncate(size); }
    store::Status Commit() override {
      ++commits_;
      return file_->Commit();
    }
    store::Status Close() override { return file_->Close(); }

   private:
    std::unique_ptr<store::File> file_;
    uint64_t& commits_;
  };

  store::Status Create(const std::string& name, std::unique_ptr<store::File>& out) override {
    return Wrap(store::PosixFiles().Create(name, out), out);
  }
  store::Status Open(const std::string& name, bool read_only,
                     std::unique_ptr<store::File>& out) override {
    return Wrap(store::PosixFiles().Open(name, read_only, out), out);
  }
  store::Status Erase(const std::string& name) override { return store::PosixFiles().Erase(name); }
  store::Status Rename(const std::string& from, const std::string& to) override {
    return store::PosixFiles().Rename(from, to);
  }
  store::Status Exists(const std::string& name, bool& exists) override {
    return store::PosixFiles().Exists(name, exists);
  }
  uint64_t commits = 0;

 private:
  store::Status Wrap(store::Status status, std::unique_ptr<store::File>& out) {
    if (status.ok()) out = std::make_unique<CountingFile>(std::move(out), commits);
    return status;
  }
};

using TempDirectory = testing_support::TempDir;

// How a Save-mode change is made: each store call atomic on its own (as before units
// existed, and still for a caller that opens none), or the participant's calls one unit.
enum class Way { kPerCall, kUnit };


// A Save-mode fileblock holding `prefill` participants (added outside Save mode).
class SaveModeFileblock {
 public:
  explicit SaveModeFileblock(int prefill) {
    store::SetFileServices(&files_);
    StartRecordStore(0, 10000, 0);
    FileblockCreate(name_, store::save_test::kRecordLength, store::save_test::kKeys,
                    store::save_test::kDefinitions);
    Open(false);
    for (int serial = 1; serial <= prefill; ++serial) Add(serial, Way::kPerCall);
    FileblockClose(fb_);
    Open(true);
  }
  ~SaveModeFileblock() {
    FileblockClose(fb_);
    StopRecordStore();
    store::SetFileServices(nullptr);
  }
  void Add(int serial, Way way) {
    Unit unit(fb_, way);
    const Participant p = MakeParticipant(serial);
    RecordRef ref = 0;
    RecordInsert(fb_, ref, p.record);
    for (int k = 1; k <= store::save_test::kKeys; ++k) IndexInsert(fb_, k, ref, p.keys[k - 1]);
    refs_[serial] = ref;
  }
  void Delete(int serial, Way way) {
    Unit unit(fb_, way);
    const Participant p = MakeParticipant(serial);
    const RecordRef ref = refs_[serial];
    for (int k = 1; k <= store::save_test::kKeys; ++k) IndexRemove(fb_, k, ref, p.keys[k - 1]);
    RecordRemove(fb_, ref);
  }
  // The rewrite, then the two keys that change replaced.
  void Modify(int serial, Way way) {
    Unit unit(fb_, way);
    const Participant before = MakeParticipant(serial);
    const Participant after = ChangedParticipant(serial);
    const RecordRef ref = refs_[serial];
    RecordRewrite(fb_, ref, after.record);
    for (int k : {1, 2}) {
      IndexRemove(fb_, k, ref, before.keys[k - 1]);
      IndexInsert(fb_, k, ref, after.keys[k - 1]);
    }
  }
  // As archery-tool imports a row: the name looked up, then the add; in batches of
  // `batch` participants per unit (0: each call atomic on its own).
  bool Import(int first, int rows, int batch) {
    bool unit_open = false;
    for (int i = 0; i < rows; ++i) {
      const Participant p = MakeParticipant(first + i);
      if (batch > 0 && !unit_open) {
        SaveUnitBegin(fb_);
        unit_open = true;
      }
      if (IndexHasEntry(fb_, 1, 0, p.keys[0])) continue;
      RecordRef ref = 0;
      RecordInsert(fb_, ref, p.record);
      for (int k = 1; k <= store::save_test::kKeys; ++k) IndexInsert(fb_, k, ref, p.keys[k - 1]);
      if (!IsamSuccess) return false;
      if (unit_open && ((i + 1) % batch == 0 || SaveUnitFull(fb_))) {
        SaveUnitEnd(fb_, true);
        unit_open = false;
        if (!IsamSuccess) return false;
      }
    }
    if (unit_open) SaveUnitEnd(fb_, true);
    return IsamSuccess;
  }
  uint64_t commits() const { return files_.commits; }

 private:
  // The participant's calls one unit, for Way::kUnit.
  class Unit {
   public:
    Unit(Fileblock* fb, Way way) : fb_(way == Way::kUnit ? fb : nullptr) {
      if (fb_ != nullptr) SaveUnitBegin(fb_);
    }
    ~Unit() {
      if (fb_ != nullptr) SaveUnitEnd(fb_, IsamSuccess);
    }

   private:
    Fileblock* fb_;
  };

  void Open(bool save) { FileblockOpen(fb_, name_, false, false, save, false); }

  TempDirectory dir_;
  std::string name_ = dir_.File("Arch");
  CountingFiles files_;
  Fileblock* fb_ = nullptr;
  std::map<int, RecordRef> refs_;
};

constexpr int kPrefill = 2000;
constexpr int kChanges = 300;
constexpr int kImportRows = 2000;

// 2,000 participants into a Save-mode fileblock of 2,000, as archery-tool imports them:
// in units of 500 (what import --save-mode does), of one participant, or call by call.
void BM_SaveModeImport(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto fb = std::make_unique<SaveModeFileblock>(kPrefill);
    const uint64_t commits = fb->commits();
    state.ResumeTiming();
    if (!fb->Import(kPrefill + 1, kImportRows, batch)) state.SkipWithError("a store call failed");
    state.PauseTiming();
    state.counters["commits"] = benchmark::Counter(static_cast<double>(fb->commits() - commits));
    fb.reset();
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(kImportRows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveModeImport)->Arg(500)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same rows in SQLite: one table, the five keys as columns with an index each (the
// first unique), synchronous=FULL, every statement its own durable transaction unless
// Import groups them.
class SqliteParticipants {
 public:
  explicit SqliteParticipants(int prefill) {
    sqlite3_open(dir_.File("arch.db").c_str(), &db_);
    Exec("PRAGMA synchronous=FULL");
    Exec("CREATE TABLE participant(id INTEGER PRIMARY KEY, name TEXT, total BLOB, city TEXT,"
         " class TEXT, club TEXT, record BLOB)");
    Exec("CREATE UNIQUE INDEX k1 ON participant(name)");
    Exec("CREATE INDEX k2 ON participant(total, id)");
    Exec("CREATE INDEX k3 ON participant(city, id)");
    Exec("CREATE INDEX k4 ON participant(class, id)");
    Exec("CREATE INDEX k5 ON participant(club, id)");
    sqlite3_prepare_v2(db_, "INSERT INTO participant VALUES(?,?,?,?,?,?,?)", -1, &insert_, nullptr);
    sqlite3_prepare_v2(db_, "DELETE FROM participant WHERE id=?", -1, &delete_, nullptr);
    sqlite3_prepare_v2(db_, "UPDATE participant SET name=?, total=?, record=? WHERE id=?", -1, &update_,
                       nullptr);
    Exec("BEGIN");
    for (int serial = 1; serial <= prefill; ++serial) Add(serial);
    Exec("COMMIT");
  }
  ~SqliteParticipants() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(update_);
    sqlite3_close(db_);
  }
  bool Add(int serial) {
    Participant p = MakeParticipant(serial);
    sqlite3_bind_int(insert_, 1, serial);
    for (int k = 0; k < store::save_test::kKeys; ++k) Bind(insert_, k + 2, p.keys[k]);
    sqlite3_bind_blob(insert_, 7, p.record.data(), static_cast<int>(p.record.size()), SQLITE_TRANSIENT);
    return Step(insert_);
  }
  bool Delete(int serial) {
    sqlite3_bind_int(delete_, 1, serial);
    return Step(delete_);
  }
  // `rows` participants from serial `first`, a transaction of `batch` rows at a time (1:
  // each INSERT its own).
  bool Import(int first, int rows, int batch) {
    bool ok = true;
    for (int i = 0; i < rows; ++i) {
      if (batch > 1 && i % batch == 0) Exec("BEGIN");
      ok = Add(first + i) && ok;
      if (batch > 1 && ((i + 1) % batch == 0 || i + 1 == rows)) Exec("COMMIT");
    }
    return ok;
  }
  bool Modify(int serial) {
    const Participant p = ChangedParticipant(serial);
    Bind(update_, 1, p.keys[0]);
    Bind(update_, 2, p.keys[1]);
    sqlite3_bind_blob(update_, 3, p.record.data(), static_cast<int>(p.record.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(update_, 4, serial);
    return Step(update_);
  }

 private:
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  static void Bind(sqlite3_stmt* statement, int at, const std::string& text) {
    sqlite3_bind_blob(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  static bool Step(sqlite3_stmt* statement) {
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return ok;
  }

  TempDirectory dir_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
};

enum class Change { kAdd, kDelete, kModify };

// CPU time of the process (the CPU column of a benchmark that interleaves counts both).
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One participant's change at a time, ours and SQLite's in turn in every iteration so
// that both see the same load on the machine and disk; the time reported is ours, the
// counters give SQLite's and the ratio. Arg 0: the change's store calls each atomic on
// its own (the store before units, and any caller that opens none); 1: one unit.
void BM_ChangeBesideSqlite(benchmark::State& state) {
  const auto change = static_cast<Change>(state.range(0));
  const auto way = static_cast<Way>(state.range(1));
  SaveModeFileblock fb(kPrefill);
  SqliteParticipants db(kPrefill);
  const uint64_t commits = fb.commits();
  int serial = change == Change::kAdd ? kPrefill : 0;
  double ours = 0, theirs = 0, ours_cpu = 0;
  bool ok = true;
  for (auto _ : state) {
    ++serial;
    const double cpu_start = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    switch (change) {
      case Change::kAdd: fb.Add(serial, way); break;
      case Change::kDelete: fb.Delete(serial, way); break;
      case Change::kModify: fb.Modify(serial, way); break;
    }
    ok = ok && IsamSuccess;
    const auto middle = std::chrono::steady_clock::now();
    ours_cpu += CpuSeconds() - cpu_start;
    switch (change) {
      case Change::kAdd: ok = db.Add(serial) && ok; break;
      case Change::kDelete: ok = db.Delete(serial) && ok; break;
      case Change::kModify: ok = db.Modify(serial) && ok; break;
    }
    const auto end = std::chrono::steady_clock::now();
    const double mine = std::chrono::duration<double>(middle - start).count();
    ours += mine;
    theirs += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(mine);
  }
  if (!ok) state.SkipWithError("a store call or a statement failed");
  const double n = static_cast<double>(state.iterations());
  state.counters["commits"] = benchmark::Counter(static_cast<double>(fb.commits() - commits) / n);
  state.counters["sqlite_us"] = benchmark::Counter(1e6 * theirs / n);
  state.counters["ours_cpu_us"] = benchmark::Counter(1e6 * ours_cpu / n);
  state.counters["ours/sqlite"] = benchmark::Counter(ours / theirs);
}
BENCHMARK(BM_ChangeBesideSqlite)
    ->ArgNames({"change", "unit"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(kChanges)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The same rows into SQLite, a transaction of `batch` rows at a time: 1 beside our unit
// per row and call by call, 500 beside our units of 500.
void BM_SqliteImport(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_unique<SqliteParticipants>(kPrefill);
    state.ResumeTiming();
    if (!db->Import(kPrefill + 1, kImportRows, batch)) state.SkipWithError("an insert failed");
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SqliteImport)->Arg(500)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Prints the runs as usual, then each import's time over SQLite's doing the same rows in
// as many durable steps: a transaction of 500 rows beside a unit of 500, a transaction
// per row beside a unit per row (and beside call by call, which SQLite has no form of).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void PrintRatios() const {
    const struct {
      const char* what;
      std::string ours;
      const char* peer;
      std::string theirs;
    } imports[] = {
        {"units of 500", "BM_SaveModeImport/500/iterations:1", "transactions of 500 rows",
         "BM_SqliteImport/500/iterations:1"},
        {"a unit per row", "BM_SaveModeImport/1/iterations:1", "a transaction per row",
         "BM_SqliteImport/1/iterations:1"},
        {"call by call", "BM_SaveModeImport/0/iterations:1", "a transaction per row",
         "BM_SqliteImport/1/iterations:1"},
    };
    for (const auto& i : imports) {
      auto ours = times_.find(i.ours);
      auto theirs = times_.find(i.theirs);
      if (ours == times_.end() || theirs == times_.end() || theirs->second <= 0) continue;
      std::printf("Save-mode import of %d rows, %s / SQLite FULL, %s: %.3f (%.1f ms against %.1f ms)\n",
                  kImportRows, i.what, i.peer, ours->second / theirs->second, ours->second, theirs->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  return 0;
}
