// The in-memory fileblock handle and its store descriptors, shared by every part of
// the record store. The store owns every Fileblock from FileblockOpen to
// FileblockClose; callers hold a non-owning pointer (the public `Fileblock*` handle).
//
// Descriptor 0 describes the data file (header fields, flags, LastAllocationReused);
// descriptors 1..index_count describe the indexes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/file_services.h"

namespace store {

inline constexpr uint32_t kValidityMark = 0x48435241;  // "ARCH" in the file's byte order
inline constexpr int kMaxIndexes = 100;
inline constexpr int kMaxKeyLength = 30;
inline constexpr int kPageCapacity = 62;
inline constexpr int kHalfPage = 31;
inline constexpr int kPathDepth = 8;
inline constexpr int kMaxNameLength = 64;       // a file name formed by WithExtension
inline constexpr int kMaxArgumentLength = 192;  // longer name arguments are cut

// One step of an index position: a page and an item index 0..62 in it.
struct PathEntry {
  int32_t page = 0;
  uint8_t index = 0;
};

struct StoreDescriptor {
  uint32_t entry_count = 0;        // indexes only
  int32_t first_free = -1;         // head of the deleted chain, -1 when empty
  uint32_t free_count = 0;
  uint32_t slots_used = 0;         // highest slot (record or page) ever allocated
  uint32_t size = 0;               // RecordLength (data) or PageSize (index)
  int32_t root_page = 0;           // 0 when the index is empty
  bool allow_duplicates = false;
  bool header_changed = false;
  bool last_allocation_reused = false;
  bool auto_reposition = true;
  bool position_valid = false;
  uint8_t key_length = 0;          // 1..30
  uint32_t key_offset = 0;         // start of this index's region in every IndexSlot
  std::array<PathEntry, kPathDepth> path{};
  uint8_t depth = 0;               // path entries in use; 0 = no position
};

// A page of one index, by number.
struct PageId {
  int key_number = 0;
  int32_t page_no = 0;
  friend bool operator==(const PageId&, const PageId&) = default;
};

struct PageIdHash {
  size_t operator()(const PageId& id) const {
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(id.page_no)) << 8) ^
                 static_cast<uint64_t>(id.key_number);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// What a Save-mode unit keeps of one descriptor it changes: the header as the unit found
// it, which the journal must give back on an undo.
struct UnitDescriptor {
  bool touched = false;
  StoreDescriptor header_before;
  bool header_journaled = false;   // a record restoring header_before is in the journal
};

// A write to the data file that a unit holds back until its end: a whole record (an
// insert or a rewrite) or the 4-byte DeletedLink of a released slot. `before` keeps a
// rewritten record as it was, the one thing the journal cannot give back.
struct PendingDataWrite {
  int32_t ref = 0;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> before;     // rewrites only
};

// The Save-mode state of a fileblock while a unit is in progress (journal.h, save_unit.h).
// A unit is the calls between SaveUnitBegin and SaveUnitEnd, or else a single journaled
// call. The records and the before-images belong to the unit as a whole; key_number is
// the descriptor of the call being journaled.
struct SaveModeState {
  bool active = false;                 // a unit is in progress
  int depth = 0;                       // SaveUnitBegin nesting; 0 = the unit of one call
  bool failed = false;                 // undone part-way: its changes are refused until its end
  int key_number = 0;                  // the call in progress: its descriptor (0 = data file)
  std::vector<uint8_t> records;        // every record so far, from file offset 1
  size_t committed = 0;                // bytes of records written and committed
  bool file_written = false;           // the journal file was written since the start
  // The pages the unit changed or took, each once, and when each may reach the index
  // file: once the journal's first restorable_at bytes of records are committed, which
  // hold its before-image, or (a page taken from a free chain) the header record that
  // gives it its DeletedLink back; 0 for a new page beyond the file, which needs nothing.
  std::unordered_map<PageId, size_t, PageIdHash> journaled_pages;
  std::vector<UnitDescriptor> descriptors;      // by descriptor number
  std::vector<PendingDataWrite> data_writes;    // in the order the calls made them
  std::unordered_set<int32_t> released_slots;   // data slots the unit released
  std::unordered_set<int32_t> taken_slots;      // data slots the unit's inserts took
  std::unordered_map<PageId, int32_t, PageIdHash> freed_pages;  // page -> DeletedLink to write
  bool data_written = false;           // the unit's end has begun its data writes
  // The unit continues one a replay at open applied (JournalReplay): its undo leaves
  // the journal file as it is, for the replay to settle.
  bool resumed = false;
};

// A bulk load under way (bulk_load.h); its deleter lives with it.
struct BulkLoad;
struct BulkLoadDeleter {
  void operator()(BulkLoad* load) const;
};

// What the last bulk load of a fileblock stored (store/bulk_load.h, BulkLoadStatus):
// from its begin until the next one begins.
struct BulkLoadTally {
  uint32_t taken = 0;        // records BulkLoadRecord accepted
  uint32_t refused = 0;      // of them, refused at the finish (a repeated key of index 1)
  uint32_t stored = 0;       // the first `stored` of the others are in the data file
  bool failed = false;       // the load failed; failed_file is the file it failed on
  std::string failed_file;   // empty: no file's failure (memory, a duplicate key)
};

// An open OS file of the fileblock and its name.
struct OpenFile {
  std::unique_ptr<File> file;  // null when closed
  std::string name;
  bool is_open() const { return file != nullptr; }
};

// What a station knows of the station file's counters (station_file.h): the values it
// saw when it last took a lock, against which it finds the others' changes.
struct StationCounters {
  uint32_t writer = 0;           // a writer whose change is unfinished; 0 none
  uint64_t generation = 0;       // the data and index files as made by a create or rebuild
  uint64_t data = 0;             // finished changes of the data file
  std::array<uint64_t, kMaxIndexes> index{};  // finished changes of index k at [k - 1]
};

enum class HeldLock { kNone, kRead, kWrite };

// A fileblock opened for shared operation (stations.h): its station file and locks.
struct SharedState {
  OpenFile station;                // NAME.LCK, open for the life of the handle
  std::string name;                // the fileblock name, to open the files again
  uint16_t number = 0;             // the station number held; 0 on a read-only handle
  HeldLock held = HeldLock::kNone; // the fileblock lock as this handle holds it
  int write_holds = 0;             // reasons to hold the write lock (below)
  int read_holds = 0;              // reasons to hold at least the read lock
  bool caller_write = false;       // StoreLockAll
  int caller_read = 0;             // FileblockReadLock
  int unit_depth = 0;              // SaveUnitBegin nesting while it holds the write lock
  bool bulk_write = false;         // a bulk load holds the write lock to its finish
  StationCounters known;
  // Under the write lock: the writer mark is in the station file, and what changed.
  bool writer_marked = false;
  bool data_changed = false;
  std::array<bool, kMaxIndexes> index_changed{};
  bool files_lost = false;         // the files were replaced and could not be opened again
};

struct Fileblock {
  uint32_t mark = 0;               // kValidityMark while open
  OpenFile data;
  OpenFile index;
  OpenFile journal;
  int index_count = 0;             // 0..100
  uint32_t slot_size = 0;          // bytes of one IndexSlot
  uint32_t slot_count = 0;         // IndexSlots after slot 0 in the index file
  // Set (LengthenAhead, slots.h) where many new index slots are coming one at a time:
  // the index file is then lengthened by many slots at once, and zeroed_to tells how far
  // it holds zeros past slot_count (0: no further).
  bool lengthen_ahead = false;
  uint32_t zeroed_to = 0;
  std::vector<StoreDescriptor> descriptors;  // 0 = data file, 1..index_count = indexes
  bool modified = false;
  bool read_only = false;
  bool save_mode = false;
  SaveModeState save_state;        // Save mode only
  std::unique_ptr<BulkLoad, BulkLoadDeleter> bulk_load;  // from BulkLoadBegin to its finish
  BulkLoadTally bulk_tally;
  // A bulk load failed part-way: its records may lack entries, so neither flush nor close
  // marks the fileblock clean (UpdateFlag stays 1 and the next open asks for a rebuild).
  bool needs_rebuild = false;
  std::unique_ptr<SharedState> shared;  // opened for shared operation only

  StoreDescriptor& data_descriptor() { return descriptors[0]; }
  StoreDescriptor& index_descriptor(int key_number) { return descriptors[key_number]; }
};

}  // namespace store
