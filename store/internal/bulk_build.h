// Building an index bottom-up from its entries in entry order (the rebuild and the bulk
// load): the leaves are written left to right and each level above them as its pages
// fill, every page once, straight to the index file through the file services (no page
// goes through the pool).
//
// Shape: the number of entries is known before the first one, so every level is planned
// beforehand: the entries and the separators between pages are spread evenly, so that
// every page below the root holds 31..62 items, the root 1..62, and all leaves lie at one
// depth. Pages are filled to about kBulkFill items, not to 62: a full page makes the next
// add there split at once (and its neighbour, full too, cannot take an item), so an index
// built full pays a split for nearly every one of its first adds. Measured on 100,000
// participants (BENCHMARKS.md, "Single adds after a bulk build"): up to a tenth more
// participants added one at a time, pages of 55 items take the fewest splits and the
// fastest adds of the fills tried (31 to 62, and the one-at-a-time build, whose pages hold
// about 47); at 58 the splits triple by a tenth more, at 62 nearly every first add splits.
// 55 also keeps the trees a sixth smaller than at 46, so more of them stay in the pool.
//
// The tree differs in shape from one built by inserting the same entries one at a time,
// and holds the same entries in the same order; any reader of the format reads it alike.
//
// Page numbers come from the pages given to reuse, then as AllocateSlot gives them (the
// index's free chain first, then new slots); the index file is lengthened once, at
// Start, by the slots the plan needs. The header (RootPage, EntryCount, SlotsUsed, the
// free chain) is set in memory and reaches the file as every header does (flush, close).
//
// Preconditions: the fileblock is open read/write and not in Save mode; the index is empty
// (RootPage 0) and none of its pages is in the pool. The first-change step is taken at
// Start, before anything is written.
//
// Errors: the file errors of the index file; kErrDamaged for a damaged free chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "store/errors.h"
#include "store/internal/entry_sort.h"
#include "store/internal/fileblock.h"
#include "store/internal/index_file.h"
#include "store/internal/large_memory.h"

namespace store {

inline constexpr int kBulkFill = 55;
// The fill a builder takes unless it is given one: kBulkFill, or what a benchmark set to
// measure another (0 restores it).
int BulkFill();
void SetBulkFillForTesting(int fill);

// One level of a planned tree: `parts` = the items of its pages plus one per page (a
// page of c items has c + 1 children, or is followed by a separator), spread evenly over
// `pages` pages, the first parts % pages of them one larger.
struct LevelPlan {
  uint32_t pages = 0;
  uint64_t parts = 0;
  uint32_t ItemsOfPage(uint32_t j) const {
    const uint64_t q = parts / pages;
    return static_cast<uint32_t>(q + (j < parts % pages ? 1 : 0) - 1);
  }
};

// The levels of a tree of `entries` entries with pages of about `fill` items: leaves
// first, the root last (empty for no entries).
std::vector<LevelPlan> PlanTree(uint64_t entries, int fill = kBulkFill);

// Pages bound for the IndexSlots past the index file's end as a job began: every byte of
// those slots is zero on disk (ExtendIndexFile made them), so they can be laid out in
// memory, whole slots at a time, and written in one go each instead of one write per page.
// The builds of several indexes go through the same window side by side (their pages
// share the slots, one region each), each driven until its SlotsUsed reaches end(); then
// Advance writes the slots below end() and moves on by `slots`. The same bytes reach the
// file as page by page writes would give (the slots' unused bytes are zeros either way).
//
// Memory: 2 × slots × SlotSize bytes (a build may run a few pages past end(): one Add
// completes at most one page per level).
class SlotWindow {
 public:
  // first: the first slot past the file's end (SlotCount + 1 before the builds began).
  SlotWindow(Fileblock& fb, uint32_t first, uint32_t slots);

  // Lays page page_no of index key_number into the window; false when the page lies
  // before the fresh slots (the caller writes it itself).
  bool Put(int key_number, int32_t page_no, const IndexPage& page);
  uint32_t end() const { return base_ + slots_; }
  // Writes the slots base..end() - 1 and moves on.
  Status Advance();
  // Writes the slots from base to `last` (the highest any build took).
  Status Finish(uint32_t last);

 private:
  Status Write(uint32_t count);

  Fileblock& fb_;
  const uint32_t first_;
  const uint32_t slots_;
  uint32_t base_;
  uint32_t highest_ = 0;        // the highest slot a page was laid into
  std::vector<uint8_t, LargeAllocator<uint8_t>> bytes_;  // slots base .. base + 2 × slots - 1
};

class TreeBuilder {
 public:
  TreeBuilder(Fileblock& fb, int key_number, int fill = BulkFill());

  // Page numbers to take before any other (the pages of a tree this one replaces), in
  // the order given; call before Start. Those left over stay with the caller.
  void ReusePages(std::vector<int32_t> pages) { reuse_ = std::move(pages); }
  std::vector<int32_t> UnusedPages() const {
    return std::vector<int32_t>(reuse_.begin() + static_cast<std::ptrdiff_t>(reused_), reuse_.end());
  }

  // Pages past the file's end go to the window rather than straight to the file. Call
  // before Start.
  void WriteThrough(SlotWindow* window) { window_ = window; }

  Status Start(uint64_t entries);
  // The entries in entry order, each key at most the index's key length.
  Status Add(std::string_view key, RecordRef ref);
  // Writes the last pages and sets RootPage and EntryCount.
  Status Finish();

  uint32_t pages_written() const { return pages_written_; }

 private:
  struct Level {
    LevelPlan plan;
    uint32_t page_index = 0;  // the page being filled, 0..plan.pages - 1
    uint32_t items_due = 0;   // items it takes
    bool has_first_child = false;
    IndexPage page;
  };

  Status Push(size_t level, const PageItem& item);
  // Writes the page being filled at `level` and hangs it below the level above.
  Status Complete(size_t level);
  void BeginPage(Level& level);

  Fileblock& fb_;
  const int key_number_;
  const int fill_;
  uint64_t entries_ = 0;
  uint64_t added_ = 0;
  std::vector<Level> levels_;
  int32_t root_ = 0;
  uint32_t pages_written_ = 0;
  std::vector<int32_t> reuse_;
  size_t reused_ = 0;
  SlotWindow* window_ = nullptr;
};

// One empty index that BuildSideBySide builds: its sorted keys (read from where they
// stand) and the entries it will hold of them.
struct SideBySideTree {
  int key_number;
  EntrySorter* keys;
  uint64_t entries;
};
// Which entries go in, and under which RecordRef: false leaves the entry out; ref may be
// changed. Null: every entry as it is.
using EntryFilter = std::function<bool(RecordRef& ref)>;

// The empty indexes `trees` (none of whose slots lie before the index file's end) built
// side by side: their pages go through one SlotWindow of window_slots slots (0: about
// 1 MiB of them), so the file takes a run of whole slots per write rather than a write
// per page, the same bytes in the end, and each write is given a writeback hint. Each
// build is driven until its SlotsUsed reaches the window's end, the window then written.
// An index without duplicates is checked for them in the same pass, key by key against
// the one before (10230).
Status BuildSideBySide(Fileblock& fb, std::span<const SideBySideTree> trees, const EntryFilter& keep,
                       uint32_t window_slots);

}  // namespace store
