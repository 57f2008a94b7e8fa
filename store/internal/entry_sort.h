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
// them; key length + 9 once sorted). Past the limit the largest sorter in memory sorts what it holds
// and writes it as a run to the job's scratch file (through the file services, so faults
// and power cuts reach it); reading then merges the runs with what is still in memory.
// The scratch file is erased when the SortScratch goes (and replaced by the next job
// when a stopped program left it).
//
// Errors: the file errors of the scratch file; kErrKeyTooLong for a key longer than the
// sorter's key length (nothing added); kErrNoRebuildMemory when memory for the entries
// cannot be had.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/errors.h"
#include "store/file_services.h"
#include "store/isam.h"

namespace store {

class EntrySorter;

// Memory the sorters of a bulk path may hold in all before they write runs to disk.
inline constexpr uint64_t kSortBudgetBytes = 64ull << 20;
// The limit a job takes unless it is given one: kSortBudgetBytes, or what a test set
// (0 restores it), so that small jobs write runs too.
uint64_t SortBudget();
void SetSortBudgetForTesting(uint64_t bytes);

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

 private:
  friend class EntrySorter;
  Status Charge(uint64_t bytes);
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
};

class EntrySorter {
 public:
  EntrySorter(SortScratch& scratch, int key_length);
  ~EntrySorter();
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  Status Add(std::string_view key, RecordRef ref);
  uint64_t count() const { return count_; }
  int key_length() const { return key_length_; }

  // Ends the adding: sorts what is in memory. Reading may start.
  Status Sort();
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

  const uint8_t* Entry(uint32_t i) const;
  uint8_t* Entry(uint32_t i);
  uint64_t memory() const { return charged_; }
#pragma pack(push, 4)
  struct SortItem {
    uint64_t word;   // 8 bytes of the entry, big-endian
    uint32_t index;  // the entry's number
  };
#pragma pack(pop)

  // Sorts the entries in memory (order_ then holds them in entry order).
  Status SortInMemory();
  uint64_t WordAt(uint32_t i, size_t depth) const;
  // Sorts a[0..n) whose words hold the bytes from depth and agree above bit shift + 8.
  void SortItems(SortItem* a, size_t n, size_t depth, int shift);
  // Writes what is in memory as a run and frees it.
  Status Spill();

  SortScratch& scratch_;
  const int key_length_;
  const size_t stride_;  // key_length + 1 (length) + 4 (RecordRef)
  uint64_t count_ = 0;   // entries added in all
  uint32_t held_ = 0;    // entries in memory
  uint64_t charged_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  std::vector<uint32_t> order_;  // after sorting: the entries in memory in entry order
  std::vector<Run> runs_;
  bool sorted_ = false;
  // The entries in memory came in ascending RecordRef order (as a rebuild and an import
  // add them): among equal keys the entry number then gives the order.
  bool refs_ascending_ = true;
  RecordRef last_ref_ = 0;
  std::unique_ptr<Cursor> cursor_;
};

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
