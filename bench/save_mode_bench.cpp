// The cost of Save mode: adding and deleting participants (a record and five keys) with
// every change journaled and on the device before the call returns, beside SQLite doing
// the same rows with one durable transaction each (synchronous=FULL, the same five
// indexes). Real files in a temporary directory; commits (fsyncs) are counted.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "store/isam.h"
#include "store/internal/save_mode_test_support.h"

namespace {

using store::save_test::Participant;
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

class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "archery-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A Save-mode fileblock holding `prefill` participants (added outside Save mode).
class SaveModeFileblock {
 public:
  explicit SaveModeFileblock(int prefill) {
    store::SetFileServices(&files_);
    StartRecordStore(0, 10000, 0);
    FileblockCreate(name_, store::save_test::kRecordLength, store::save_test::kKeys,
                    store::save_test::kDefinitions);
    Open(false);
    for (int serial = 1; serial <= prefill; ++serial) Add(serial);
    FileblockClose(fb_);
    Open(true);
  }
  ~SaveModeFileblock() {
    FileblockClose(fb_);
    StopRecordStore();
    store::SetFileServices(nullptr);
  }
  RecordRef Add(int serial) {
    Participant p = MakeParticipant(serial);
    RecordRef ref = 0;
    RecordInsert(fb_, ref, p.record);
    for (int k = 1; k <= store::save_test::kKeys; ++k) IndexInsert(fb_, k, ref, p.keys[k - 1]);
    refs_[serial] = ref;
    return ref;
  }
  void Delete(int serial) {
    Participant p = MakeParticipant(serial);
    RecordRef ref = refs_[serial];
    for (int k = 1; k <= store::save_test::kKeys; ++k) IndexRemove(fb_, k, ref, p.keys[k - 1]);
    RecordRemove(fb_, ref);
  }
  uint64_t commits() const { return files_.commits; }

 private:
  void Open(bool save) { FileblockOpen(fb_, name_, false, false, save, false); }

  TempDirectory dir_;
  std::string name_ = dir_.File("Arch");
  CountingFiles files_;
  Fileblock* fb_ = nullptr;
  std::map<int, RecordRef> refs_;
};

constexpr int kPrefill = 2000;

void BM_SaveModeAddParticipant(benchmark::State& state) {
  SaveModeFileblock fb(kPrefill);
  uint64_t commits = fb.commits();
  int serial = kPrefill;
  for (auto _ : state) fb.Add(++serial);
  if (!IsamSuccess) state.SkipWithError("a store call failed");
  state.counters["commits_per_add"] = benchmark::Counter(
      static_cast<double>(fb.commits() - commits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SaveModeAddParticipant)->Iterations(500)->Unit(benchmark::kMicrosecond);

void BM_SaveModeDeleteParticipant(benchmark::State& state) {
  SaveModeFileblock fb(kPrefill);
  uint64_t commits = fb.commits();
  int serial = 0;
  for (auto _ : state) fb.Delete(++serial);
  if (!IsamSuccess) state.SkipWithError("a store call failed");
  state.counters["commits_per_delete"] = benchmark::Counter(
      static_cast<double>(fb.commits() - commits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SaveModeDeleteParticipant)->Iterations(500)->Unit(benchmark::kMicrosecond);

// The same rows in SQLite: one table, the five keys as columns with an index each (the
// first unique), synchronous=FULL, every statement its own durable transaction.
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
    Exec("BEGIN");
    for (int serial = 1; serial <= prefill; ++serial) Add(serial);
    Exec("COMMIT");
  }
  ~SqliteParticipants() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(delete_);
    sqlite3_close(db_);
  }
  bool Add(int serial) {
    Participant p = MakeParticipant(serial);
    sqlite3_bind_int(insert_, 1, serial);
    for (int k = 0; k < store::save_test::kKeys; ++k) {
      sqlite3_bind_blob(insert_, k + 2, p.keys[k].data(), static_cast<int>(p.keys[k].size()),
                        SQLITE_TRANSIENT);
    }
    sqlite3_bind_blob(insert_, 7, p.record.data(), static_cast<int>(p.record.size()), SQLITE_TRANSIENT);
    bool ok = sqlite3_step(insert_) == SQLITE_DONE;
    sqlite3_reset(insert_);
    return ok;
  }
  bool Delete(int serial) {
    sqlite3_bind_int(delete_, 1, serial);
    bool ok = sqlite3_step(delete_) == SQLITE_DONE;
    sqlite3_reset(delete_);
    return ok;
  }

 private:
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  TempDirectory dir_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
};

void BM_SqliteAddParticipant(benchmark::State& state) {
  SqliteParticipants db(kPrefill);
  int serial = kPrefill;
  bool ok = true;
  for (auto _ : state) ok = db.Add(++serial) && ok;
  if (!ok) state.SkipWithError("an insert failed");
}
BENCHMARK(BM_SqliteAddParticipant)->Iterations(500)->Unit(benchmark::kMicrosecond);

void BM_SqliteDeleteParticipant(benchmark::State& state) {
  SqliteParticipants db(kPrefill);
  int serial = 0;
  bool ok = true;
  for (auto _ : state) ok = db.Delete(++serial) && ok;
  if (!ok) state.SkipWithError("a delete failed");
}
BENCHMARK(BM_SqliteDeleteParticipant)->Iterations(500)->Unit(benchmark::kMicrosecond);

// Prints the runs as usual, then the time of Save mode over the time of SQLite.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void PrintRatios() const {
    for (const char* what : {"Add", "Delete"}) {
      auto ours = times_.find(std::string("BM_SaveMode") + what + "Participant/iterations:500");
      auto theirs = times_.find(std::string("BM_Sqlite") + what + "Participant/iterations:500");
      if (ours == times_.end() || theirs == times_.end() || theirs->second <= 0) continue;
      std::printf("Save mode / SQLite, %s a participant: %.2f (%.0f us against %.0f us)\n", what,
                  ours->second / theirs->second, ours->second, theirs->second);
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
