// Single adds after a bulk build: what later adds pay for the fill the bulk paths leave.
//
// A fileblock of N participant-like records (180 bytes, five keys of lengths 30, 5, 15,
// 10, 26, index 1 without duplicates) is built three ways on real files: one record and
// five IndexInserts at a time (the way the program adds), and by the bulk load with its
// pages filled to `fill` items (the fill of the rebuild and the import is kBulkFill; 62 is
// full, 31 half). Then, timed, the program's add: RecordInsert and five IndexInserts of
// `adds` new participants in random order of names, and a FileblockFlush at the end,
// each way starting from its files (closed after the build, the pool built again).
//
// Reported: the time of one add (the benchmark's time, us_per_add), the pages of the five
// indexes before the adds (pages_before) and the pages the adds made (pages_added: the
// splits they caused).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "store/bulk_load.h"
#include "store/index_shape.h"
#include "store/internal/bulk_build.h"
#include "store/internal/bulk_load.h"
#include "store/isam.h"
#include "testing/participant_records.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::kIndexCount;
using testing_support::kKeyDefinitions;
using testing_support::kRecordLength;

uint32_t Pages(Fileblock* fb) {
  uint32_t pages = 0;
  for (int k = 1; k <= kIndexCount; ++k) {
    IndexShape shape;
    IndexMeasure(fb, k, shape);
    pages += shape.pages_in_use;
  }
  return pages;
}

void LoadOne(Fileblock* fb, const std::vector<uint8_t>& record) {
  std::array<std::string, 5> keys;
  std::array<std::string_view, 5> views;
  for (int k = 1; k <= kIndexCount; ++k) views[k - 1] = keys[k - 1] = testing_support::StoredParticipantLikeKey(record, k);
  RecordRef ref = 0;
  BulkLoadRecord(fb, ref, record, views);
}

void AddOne(Fileblock* fb, const std::vector<uint8_t>& record) {
  RecordRef ref = 0;
  RecordInsert(fb, ref, record);
  for (int k = 1; k <= kIndexCount; ++k) {
    IndexInsert(fb, k, ref, testing_support::StoredParticipantLikeKey(record, k));
  }
}

// fill 0: one at a time.
void BM_SingleAddAfterBuild(benchmark::State& state) {
  const int fill = static_cast<int>(state.range(0));
  const uint32_t count = static_cast<uint32_t>(state.range(1));
  const uint32_t adds = static_cast<uint32_t>(state.range(2));
  std::vector<uint32_t> order(adds);
  for (uint32_t i = 0; i < adds; ++i) order[i] = count + i * 7;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  double seconds = 0;
  uint32_t before = 0, added = 0;
  for (auto _ : state) {
    testing_support::TempDir dir;
    const std::string name = dir.File("Arch");
    StartRecordStore(0, 10000, 0);
    FileblockCreate(name, kRecordLength, kIndexCount, kKeyDefinitions);
    Fileblock* fb = nullptr;
    FileblockOpen(fb, name, false, false, false, false);
    store::SetBulkFillForTesting(fill);
    if (fill > 0) BulkLoadBegin(fb);
    for (uint32_t i = 0; i < count; ++i) {
      const std::vector<uint8_t> record = testing_support::MakeParticipant(i * 7);
      if (fill == 0) {
        AddOne(fb, record);
        continue;
      }
      LoadOne(fb, record);
    }
    if (fill > 0) BulkLoadFinish(fb);
    store::SetBulkFillForTesting(0);
    FileblockFlush(fb);
    if (!IsamSuccess) {
      state.SkipWithError("building the fileblock failed");
      break;
    }
    // Every way starts from the files alone: closed, the pool built again, opened.
    FileblockClose(fb);
    StopRecordStore();
    StartRecordStore(0, 10000, 0);
    FileblockOpen(fb, name, false, false, false, false);
    before = Pages(fb);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t n : order) AddOne(fb, testing_support::MakeParticipant(n * 7 + 3));
    FileblockFlush(fb);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    added = Pages(fb) - before;
    FileblockClose(fb);
    StopRecordStore();
    state.SetIterationTime(s / adds);
    seconds += s;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["us_per_add"] = 1e6 * seconds / n / adds;
  state.counters["pages_before"] = before;
  state.counters["pages_added"] = added;
}

BENCHMARK(BM_SingleAddAfterBuild)
    ->ArgsProduct({{0, 31, 46, 50, 55, 58, 62}, {100000}, {1000, 10000, 50000}})
    ->ArgNames({"fill", "count", "adds"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A bulk load of `added` records into a fileblock of `existing` (built by a bulk load),
// as archery-tool's import does it (index 1 taking each name at once), with the other
// indexes taking the new entries one at a time (merge 0) or built again (merge 1).
void BM_LoadIntoFilled(benchmark::State& state) {
  const uint32_t existing = static_cast<uint32_t>(state.range(0));
  const uint32_t added = static_cast<uint32_t>(state.range(1));
  const bool merge = state.range(2) != 0;
  double seconds = 0;
  for (auto _ : state) {
    testing_support::TempDir dir;
    const std::string name = dir.File("Arch");
    StartRecordStore(0, 10000, 0);
    FileblockCreate(name, kRecordLength, kIndexCount, kKeyDefinitions);
    Fileblock* fb = nullptr;
    FileblockOpen(fb, name, false, false, false, false);
    BulkLoadBegin(fb);
    for (uint32_t i = 0; i < existing; ++i) LoadOne(fb, testing_support::MakeParticipant(i * 3));
    FileblockClose(fb);
    StopRecordStore();
    StartRecordStore(0, 10000, 0);
    FileblockOpen(fb, name, false, false, false, false);
    store::SetMergeShareForTesting(merge ? 1 : 100);
    const auto start = std::chrono::steady_clock::now();
    BulkLoadBegin(fb, BulkRepeatedKey::kRefuse);
    for (uint32_t i = 0; i < added; ++i) LoadOne(fb, testing_support::MakeParticipant(i * 3 + 1));
    FileblockClose(fb);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    store::SetMergeShareForTesting(0);
    if (!IsamSuccess) state.SkipWithError("the load failed");
    StopRecordStore();
    state.SetIterationTime(s);
    seconds += s;
  }
  state.counters["ms"] = 1000 * seconds / static_cast<double>(state.iterations());
  state.counters["share_pct"] = 100.0 * added / (existing + added);
}

BENCHMARK(BM_LoadIntoFilled)
    ->ArgsProduct({{100000}, {5000, 25000, 50000, 100000, 300000}, {0, 1}})
    ->ArgNames({"existing", "added", "merge"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

const bool kLarge = [] {
  const char* large = std::getenv("ARCHERY_BENCH_LARGE");
  if (large != nullptr && std::string(large) == "1") {
    benchmark::RegisterBenchmark("BM_LoadIntoFilled", BM_LoadIntoFilled)
        ->ArgsProduct({{1000000}, {100000, 500000, 1000000}, {0, 1}})
        ->ArgNames({"existing", "added", "merge"})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
