// Sorting the entries (key, RecordRef) of an index for the bulk paths (rebuild, import):
// entries are added in any order and read back in entry order, within a memory limit.
//
// Order: the key bytes as unsigned bytes, a shorter key before a longer one with the same
// beginning, then the RecordRef (signed). That is the entry order of an index with
// duplicates; for an index without, equal keys are duplicates and come lowest RecordRef
// first, so the entry a one-at-a-time build would keep is the first of its group.
//
// Memory: every sorter of one job charges its SortScratch, which holds the job to
// `limit` bytes: an entry costs key length + 21 bytes (its bytes and the room to sort
// them; key length + 9 once sorted). Past three quarters of the limit the largest sorter
// in memory hands what it holds over to be sorted (on a thread of its own when the store
// has more than one, work_threads.h) and goes on with empty memory (a sorter holding most
// of the job's memory waits for the limit itself); once the job is at the limit that
// batch is written as a run to the job's scratch file (through the file
// services, on the caller's thread, so faults and power cuts reach it) and its memory
// is free again. Reading then merges the runs with what is still in memory. When the
// batches are sorted, and on how many threads, changes neither the runs nor the writes:
// the scratch file gets the same bytes in the same calls either way. The scratch file is
// erased when the SortScratch goes (and replaced by the next job when a stopped program
// left it).
//
// Sorting several sorters at the end of their adding: SortSideBySide sorts what each
// holds in memory on up to WorkThreads() threads at once.
//
// Errors: the file errors of the scratch file; kErrKeyTooLong for a key longer than the
// sorter's key length (nothing added); kErrNoRebuildMemory when memory for the entries
// cannot be had.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/errors.h"
#include "store/file_services.h"
#include "store/internal/large_memory.h"
#include "store/internal/work_threads.h"
#include "store/isam.h"

namespace store {

class EntrySorter;
class SortMemory;  // where one job's entries lie (entry_sort.cpp)

// A chunk of entries, given back to its job's memory when it goes.
struct ChunkReturn {
  SortMemory* memory = nullptr;
  size_t bytes = 0;
  void operator()(uint8_t* chunk) const;
};
using EntryChunk = std::unique_ptr<uint8_t[], ChunkReturn>;
using SortedOrder = std::vector<uint32_t, LargeAllocator<uint32_t>>;

// Memory the sorters of a bulk path may hold in all before they write runs to disk.
inline constexpr uint64_t kSortBudgetBytes = 64ull << 20;
// The limit a job takes unless it is given one: kSortBudgetBytes, or what a test set
// (0 restores it), so that small jobs write runs too.
uint64_t SortBudget();
void SetSortBudgetForTesting(uint64_t bytes);
// What sorting an entry in memory costs besides its bytes (its sort item, its place in
// the order): a caller planning several sorters at once counts key length + 5 + this.
inline constexpr uint64_t kSortBytesPerEntry = 16;

// The name of the scratch file of a job on the fileblock whose data file is data_file:
// "dir/Arch.DAT" gives "dir/Arch~.SRT".
std::string ScratchFileName(const std::string& data_file);

class SortScratch {
 public:
  explicit SortScratch(std::string file_name, uint64_t limit = SortBudget());
  ~SortScratch();
  SortScratch(const SortScratch&) = delete;
  SortScratch& operator=(const SortScratch&) = delete;

  uint64_t limit() const { return limit_; }
  uint64_t in_memory() const { return used_; }
  // The most that the sorters of this job held at once.
  uint64_t peak() const { return peak_; }
  uint64_t runs_written() const { return runs_; }
  const std::string& name() const { return name_; }
  // A call on the scratch file failed (to make, write or read it): the job's failure is
  // the scratch file's, and a message should name it.
  bool file_failed() const { return file_failed_; }
  // The scratch file was made (and is not erased yet).
  bool made_file() const { return file_ != nullptr; }
  // Erases the scratch file now, once no sorter reads it any more (else at the end).
  void Discard();

 private:
  friend class EntrySorter;
  Status Charge(uint64_t bytes);
  // Charges what every sorter added uncharged.
  Status ChargeAdded();
  void Credit(uint64_t bytes) { used_ -= bytes; }
  // Appends bytes at the end of the scratch file (created at the first run).
  Status Append(std::span<const uint8_t> bytes, uint64_t& offset);
  Status AppendToFile(std::span<const uint8_t> bytes, uint64_t& offset);
  Status ReadAt(uint64_t offset, std::span<uint8_t> out);

  std::string name_;
  uint64_t limit_;
  uint64_t used_ = 0;
  uint64_t peak_ = 0;
  uint64_t runs_ = 0;
  std::unique_ptr<File> file_;
  uint64_t end_ = 0;
  bool file_failed_ = false;
  std::vector<EntrySorter*> sorters_;
  EntrySorter* spilling_ = nullptr;  // the sorter whose batch is being sorted for a run
  std::unique_ptr<SortMemory> memory_;
};

class EntrySorter {
 public:
  EntrySorter(SortScratch& scratch, int key_length);
  ~EntrySorter();
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  Status Add(std::string_view key, RecordRef ref);
  // The same in two steps, so that sorters of one job can be filled on different threads
  // at once: AddUncharged touches this sorter alone (10411 without memory for a chunk);
  // Charge, on the caller's thread, then charges the job what all its sorters added so
  // (and may write runs).
  Status AddUncharged(std::string_view key, RecordRef ref);
  Status Charge();
  uint64_t count() const { return count_; }
  int key_length() const { return key_length_; }

  // Ends the adding: sorts what is in memory. Reading may start.
  Status Sort();
  // Sort for several sorters (of any jobs), what they hold sorted side by side.
  static Status SortSideBySide(std::span<EntrySorter* const> sorters);
  // Reads from the first entry again.
  Status Rewind();
  // The next entry in entry order; more := false after the last. key stays valid until
  // the next call.
  Status Next(bool& more, std::string_view& key, RecordRef& ref);

  // Gives back every byte of memory (the sorter is empty afterwards).
  void Clear();

 private:
  friend class SortScratch;
  struct Run {
    uint64_t offset = 0;
    uint64_t count = 0;
  };
  struct Cursor;
  // Entries in memory, in chunks of kChunkEntries, and once sorted their entry order.
  struct Batch {
    std::vector<EntryChunk> chunks;
    uint32_t count = 0;
    // The entries came in ascending RecordRef order (as a rebuild and an import add
    // them): among equal keys the entry number then gives the order.
    bool refs_ascending = true;
    RecordRef last_ref = 0;
    SortedOrder order;
    uint64_t charged = 0;  // what the batch costs the job
  };

  const uint8_t* Entry(uint32_t i) const;
  uint64_t memory() const { return held_.charged; }
  // Hands what is in memory over to be sorted for a run (spilling_ in the scratch).
  Status BeginSpill();
  // Waits for the batch handed over, writes it as a run and frees it.
  Status FinishSpill();
  Status WriteRun(const Batch& batch);
  // The bookkeeping of Sort once held_ is sorted.
  Status EndSort();

  SortScratch& scratch_;
  const int key_length_;
  const size_t stride_;  // key_length + 1 (length) + 4 (RecordRef)
  uint64_t count_ = 0;   // entries added in all
  uint64_t uncharged_ = 0;  // what AddUncharged added since the last Charge
  Batch held_;           // the entries in memory
  Batch spill_;          // a batch handed over for a run, until FinishSpill
  BackgroundJob spill_sort_;
  std::vector<Run> runs_;
  bool sorted_ = false;
  std::unique_ptr<Cursor> cursor_;
};

// Whether two keys are the same: for the passes that compare each key of a sorted index
// with the one before it, a million times in a bulk path, where the keys are mostly of
// one length, so that == would call memcmp for nearly every one; the first 8 bytes are
// compared as a word first.
inline bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() >= 8) {
    uint64_t wa, wb;
    std::memcpy(&wa, a.data(), 8);
    std::memcpy(&wb, b.data(), 8);
    if (wa != wb) return false;
  }
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Reads keys' entries in their sorted order from where they stand and calls `repeated`
// for each entry whose key is its predecessor's (every one of a key but the first, the
// lowest RecordRef); stops at the first error either gives.
Status ForEachRepeatedKey(EntrySorter& keys, const std::function<Status(RecordRef)>& repeated);

// Drains the sorter: every entry from the one it stands on to the last, in entry order,
// to take(key, ref), which returns a Status (key valid during the call). An error of the
// sorter's or of take's ends the drain with it.
template <typename Take>
Status DrainEntries(EntrySorter& keys, Take&& take) {
  for (;;) {
    bool more = false;
    std::string_view key;
    RecordRef ref = 0;
    STORE_RETURN_IF_ERROR(keys.Next(more, key, ref));
    if (!more) return Status::Ok();
    STORE_RETURN_IF_ERROR(take(key, ref));
  }
}

}  // namespace store
