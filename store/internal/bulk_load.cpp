// The bulk load (contract in bulk_load.h and store/bulk_load.h).
#include "store/internal/bulk_load.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "store/bulk_load.h"
#include "store/internal/station_file.h"
#include "store/internal/btree.h"
#include "store/internal/bulk_build.h"
#include "store/internal/data_file.h"
#include "store/internal/entry_sort.h"
#include "store/internal/index_file.h"
#include "store/internal/page_pool.h"
#include "store/internal/slots.h"

namespace store {

struct BulkLoad {
  explicit BulkLoad(const std::string& data_file) : scratch(ScratchFileName(data_file)) {}

  SortScratch scratch;
  std::vector<std::unique_ptr<EntrySorter>> keys;  // [k] for index k; [0] unused
  std::vector<uint8_t> appended;                   // records after the last slot, not yet written
  uint32_t appended_from = 0;                      // the slot of the first of them
  uint32_t appended_count = 0;                     // how many they are
  bool first_key_at_once = false;                 // index 1 takes each key when its record comes
  // Index 1's repeated keys refuse their records at the finish; the load's records then
  // take the slots from first_slot on, in the order taken.
  bool refuse_at_finish = false;
  int32_t first_slot = 0;
  BulkRefusedProc refused_proc;
  std::vector<int32_t> refused;  // the slots of the records refused, ascending
  Status failed;
};

void BulkLoadDeleter::operator()(BulkLoad* load) const { delete load; }

namespace {

// Appended records are written when this many bytes of them wait.
constexpr size_t kAppendBytes = 1 << 20;
int g_window_slots = 0;  // 0: about 1 MiB (bulk_build.h); -1: no window

// Where one at a time stops paying: an insertion descends the tree and shifts a page's
// items, but in entry order the pages it touches follow each other and stay in the pool;
// a build passes once over every entry the index holds (read from the file, sorted,
// written). Measured (BENCHMARKS.md, "Loading into a filled fileblock"): one at a time
// is as fast or faster up to a third of new entries, the two are even at a half, and the
// build wins above it.
constexpr int kMergeSharePercent = 50;
int g_merge_share = kMergeSharePercent;

// Notes the first failure of the load and the file it was on, for BulkLoadStatus.
void NoteFailure(Fileblock& fb, const std::string& file) {
  if (fb.bulk_tally.failed) return;
  fb.bulk_tally.failed = true;
  fb.bulk_tally.failed_file = file;
}

Status Fail(Fileblock& fb, Status status, const std::string& file) {
  fb.needs_rebuild = true;
  if (fb.bulk_load && fb.bulk_load->failed.ok()) fb.bulk_load->failed = status;
  NoteFailure(fb, file);
  return status;
}

// The file a failure of the keys' work was on: the sort's scratch file when it failed
// there, none for a duplicate key or want of memory, else the index file.
std::string FileOfKeysFailure(const Fileblock& fb, const BulkLoad& load, Status status) {
  if (load.scratch.file_failed()) return load.scratch.name();
  if (status.code() == kErrEntryPresent || status.code() == kErrNoRebuildMemory) return {};
  return fb.index.name;
}

// The entries of records refused at the finish are left out, and the records after them
// numbered down: a record's new slot is its old one less the refused records before it.
class RefusedSlots {
 public:
  explicit RefusedSlots(const std::vector<int32_t>& refused) : refused_(refused) {}
  bool any() const { return !refused_.empty(); }
  uint64_t count() const { return refused_.size(); }
  // False for a refused record's entry; else ref := its record's slot once the gaps close.
  bool Keep(RecordRef& ref) const {
    if (refused_.empty() || ref < refused_.front()) return true;
    const auto at = std::lower_bound(refused_.begin(), refused_.end(), ref);
    if (at != refused_.end() && *at == ref) return false;
    ref -= static_cast<RecordRef>(at - refused_.begin());
    return true;
  }

 private:
  const std::vector<int32_t>& refused_;
};

// Writes the records waiting after the last slot. Of a write cut short (a full disk) the
// whole records before the file's new end count as stored: they are there, and the
// rebuild finds them; bytes the file held before the write vouch for nothing.
Status WriteAppended(Fileblock& fb, BulkLoad& load) {
  if (load.appended.empty()) return Status::Ok();
  const uint64_t length = fb.data_descriptor().size;
  const uint64_t at = static_cast<uint64_t>(load.appended_from) * length;
  uint64_t before = 0;
  const bool sized = fb.data.file->Size(before).ok();
  const Status written = fb.data.file->WriteAt(at, load.appended);
  if (!written.ok()) {
    uint64_t after = 0;
    if (sized && fb.data.file->Size(after).ok() && after > before && after > at) {
      fb.bulk_tally.stored += static_cast<uint32_t>(std::min<uint64_t>(load.appended_count, (after - at) / length));
    }
    return written;
  }
  // The records go on to the disk while the load goes on; the commit at the close waits less.
  fb.data.file->StartWriteback(at, load.appended.size());
  fb.bulk_tally.stored += load.appended_count;
  load.appended.clear();
  load.appended_count = 0;
  return Status::Ok();
}

Status CheckRecord(const Fileblock& fb, std::span<const uint8_t> record,
                   std::span<const std::string_view> keys) {
  if (record.size() < fb.descriptors[0].size) return Status(kErrRecordTooShort);
  if (keys.size() < static_cast<size_t>(fb.index_count)) return Status(kErrBadKeyNumber);
  for (int k = 1; k <= fb.index_count; ++k) {
    if (keys[k - 1].size() > fb.descriptors[k].key_length) return Status(kErrKeyTooLong);
  }
  return Status::Ok();
}

// Save mode: the record and its keys one call at a time, each journaled; what a failure
// part-way leaves of this record is taken out again.
Status AddJournaled(Fileblock& fb, RecordRef& ref, std::span<const uint8_t> record,
                    std::span<const std::string_view> keys) {
  RecordRef slot = 0;
  STORE_RETURN_IF_ERROR(InsertRecord(fb, slot, record));
  for (int k = 1; k <= fb.index_count; ++k) {
    const Status inserted = InsertEntry(fb, k, slot, keys[k - 1]);
    if (inserted.ok()) continue;
    for (int done = 1; done < k; ++done) (void)RemoveEntry(fb, done, slot, keys[done - 1]);
    (void)RemoveRecord(fb, slot);
    return inserted;
  }
  ref = slot;
  return Status::Ok();
}

// Reads every entry of index k's tree into `keys` and notes its pages. The tree is read
// from the file (the caller has written back the pool's pages); a link outside the
// index's pages, a page reached twice, a tree deeper than 8 levels or an entry count
// other than the header's is a damaged index (kErrDamaged).
Status ReadTree(Fileblock& fb, int k, EntrySorter& keys, std::vector<int32_t>& pages) {
  const StoreDescriptor& index = fb.descriptors[k];
  std::vector<bool> seen(static_cast<size_t>(index.slots_used) + 1, false);
  struct Step {
    int32_t page;
    int level;
  };
  std::vector<Step> stack{{index.root_page, 1}};
  uint64_t entries = 0;
  IndexPage page;
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (step.page < 1 || static_cast<uint32_t>(step.page) > index.slots_used || seen[step.page] ||
        step.level > kPathDepth) {
      return Status(kErrDamaged);
    }
    seen[step.page] = true;
    pages.push_back(step.page);
    STORE_RETURN_IF_ERROR(ReadPage(fb, k, step.page, page));
    for (int i = 1; i <= page.count; ++i) {
      STORE_RETURN_IF_ERROR(keys.Add(page.Item(i).Key(), page.Item(i).ref));
    }
    entries += page.count;
    if (!page.IsLeaf()) {
      for (int i = 0; i <= page.count; ++i) stack.push_back({page.Child(i), step.level + 1});
    }
  }
  if (entries != index.entry_count) return Status(kErrDamaged);
  std::sort(pages.begin(), pages.end());
  return Status::Ok();
}

// In an index without duplicates two entries with one key refuse the load (kErrEntryPresent).
Status CheckNoDuplicates(EntrySorter& keys, const RefusedSlots& refused) {
  STORE_RETURN_IF_ERROR(ForEachRepeatedKey(keys, [&](RecordRef ref) {
    return refused.Keep(ref) ? Status(kErrEntryPresent) : Status::Ok();
  }));
  return keys.Rewind();
}

// The next entry to keep (refused records' entries passed over), its ref as it will be.
Status NextKept(EntrySorter& keys, const RefusedSlots& refused, bool& more, std::string_view& key,
                RecordRef& ref) {
  for (;;) {
    STORE_RETURN_IF_ERROR(keys.Next(more, key, ref));
    if (!more || refused.Keep(ref)) return Status::Ok();
  }
}

Status BuildFrom(Fileblock& fb, int k, EntrySorter& keys, const RefusedSlots& refused,
                 std::vector<int32_t> reuse) {
  TreeBuilder tree(fb, k);
  tree.ReusePages(std::move(reuse));
  STORE_RETURN_IF_ERROR(tree.Start(keys.count() - refused.count()));
  for (;;) {
    bool more = false;
    std::string_view key;
    RecordRef ref = 0;
    STORE_RETURN_IF_ERROR(NextKept(keys, refused, more, key, ref));
    if (!more) break;
    STORE_RETURN_IF_ERROR(tree.Add(key, ref));
  }
  STORE_RETURN_IF_ERROR(tree.Finish());
  // Pages of the old tree the new one did not need go on the free chain.
  for (int32_t page : tree.UnusedPages()) STORE_RETURN_IF_ERROR(ReleaseSlot(fb, k, page));
  return Status::Ok();
}

// Entries in entry order into a filled index, outside Save mode, each where InsertEntry
// puts it: the leaf the last one went into is tried first, and while the next entry
// sorts below the separator after that leaf and the leaf has room, it goes in there
// without a descent from the root (the descent would end in that leaf and put it there
// just so). A full leaf, or an entry past the separator, takes the whole insertion, which
// shares items or splits as always; the next entry then finds its leaf afresh.
class SortedInserter {
 public:
  SortedInserter(Fileblock& fb, int k) : fb_(fb), k_(k), index_(fb.descriptors[k]) {}

  // Whether the index holds (key, ref) (a key alone, in an index without duplicates), for
  // keys asked in entry order: the leaf of the last one answers when the key sorts below
  // its separator; otherwise a look from the root, which finds keys in inner pages too.
  Status Holds(std::string_view key, RecordRef ref, bool& present) {
    present = false;
    if (leaf_ != 0 && (!bounded_ || CompareEntries(key, ref, upper_key_, upper_ref_, index_.allow_duplicates) < 0)) {
      PageRef page;
      STORE_RETURN_IF_ERROR(GetPage(fb_, k_, leaf_, page));
      int found = 0;
      int r = 0;
      present = SearchPage(*page, key, ref, index_.allow_duplicates, found, r);
      return Status::Ok();
    }
    STORE_RETURN_IF_ERROR(Locate(key, ref, &present));
    if (present) leaf_ = 0;  // in an inner page: the next key finds its leaf afresh
    return Status::Ok();
  }

  Status Insert(std::string_view key, RecordRef ref) {
    if (leaf_ == 0) STORE_RETURN_IF_ERROR(Locate(key, ref));
    if (leaf_ != 0) {
      PageRef page;
      STORE_RETURN_IF_ERROR(GetPage(fb_, k_, leaf_, page));
      if (page->IsLeaf() && page->count < kPageCapacity &&
          (!bounded_ || CompareEntries(key, ref, upper_key_, upper_ref_, index_.allow_duplicates) < 0)) {
        int found = 0;
        int r = 0;
        if (SearchPage(*page, key, ref, index_.allow_duplicates, found, r)) return Status(kErrEntryPresent);
        std::copy_backward(page->items.begin() + r, page->items.begin() + page->count,
                           page->items.begin() + page->count + 1);
        PageItem& item = page->items[r];
        item.ref = ref;
        item.child = 0;
        item.SetKey(key);
        ++page->count;
        MarkPageChanged(page);
        ++index_.entry_count;
        index_.header_changed = true;
        index_.position_valid = false;
        return Status::Ok();
      }
    }
    leaf_ = 0;
    return InsertEntry(fb_, k_, ref, key);
  }

 private:
  // The leaf (key, ref) belongs in, and the nearest separator after it on the way down;
  // found, when given, is set when a page holds (key, ref) on the way (no leaf then).
  Status Locate(std::string_view key, RecordRef ref, bool* found_it = nullptr) {
    bounded_ = false;
    leaf_ = 0;
    int32_t page_no = index_.root_page;
    for (int level = 0; page_no != 0; ++level) {
      if (level == kPathDepth) return Status(kErrNotClosed);
      PageRef page;
      STORE_RETURN_IF_ERROR(GetPage(fb_, k_, page_no, page));
      int found = 0;
      int r = 0;
      if (SearchPage(*page, key, ref, index_.allow_duplicates, found, r)) {
        if (found_it != nullptr) *found_it = true;
        return Status::Ok();  // an insertion: InsertEntry tells
      }
      if (r < page->count) {
        upper_key_.assign(page->Item(r + 1).Key());
        upper_ref_ = page->Item(r + 1).ref;
        bounded_ = true;
      }
      if (page->IsLeaf()) {
        leaf_ = page_no;
        return Status::Ok();
      }
      page_no = page->Child(r);
    }
    return Status::Ok();
  }

  Fileblock& fb_;
  const int k_;
  StoreDescriptor& index_;
  int32_t leaf_ = 0;
  bool bounded_ = false;
  std::string upper_key_;
  RecordRef upper_ref_ = 0;
};

// Index k, which holds entries, takes the entries collected for it, sorted (a merge's
// old entries among them) by the way chosen.
Status LoadIndex(Fileblock& fb, int k, BulkWay way, EntrySorter& keys, const RefusedSlots& refused,
                 std::vector<int32_t> old_pages) {
  StoreDescriptor& index = fb.descriptors[k];
  if (!index.allow_duplicates) STORE_RETURN_IF_ERROR(CheckNoDuplicates(keys, refused));
  if (way == BulkWay::kInsert) {
    const LengthenAhead lengthen(fb);
    SortedInserter inserter(fb, k);
    for (;;) {
      bool more = false;
      std::string_view key;
      RecordRef ref = 0;
      STORE_RETURN_IF_ERROR(NextKept(keys, refused, more, key, ref));
      if (!more) return Status::Ok();
      STORE_RETURN_IF_ERROR(inserter.Insert(key, ref));
    }
  }
  index.root_page = 0;
  index.entry_count = 0;
  index.header_changed = true;
  return BuildFrom(fb, k, keys, refused, std::move(old_pages));
}

// The empty indexes `ks` take their entries side by side (BuildSideBySide, bulk_build.h);
// an index without duplicates is checked for them in the same pass: a duplicate (kErrEntryPresent)
// fails the load part-way through the builds, and the fileblock is left for the rebuild
// as after any failure of the load.
Status BuildTogether(Fileblock& fb, const std::vector<int>& ks, BulkLoad& load) {
  const RefusedSlots refused(load.refused);
  std::vector<SideBySideTree> trees;
  for (int k : ks) trees.push_back(SideBySideTree{k, load.keys[k].get(), load.keys[k]->count() - refused.count()});
  const uint32_t slots = g_window_slots > 0 ? static_cast<uint32_t>(g_window_slots) : 0;
  if (!refused.any()) return BuildSideBySide(fb, trees, nullptr, slots);
  return BuildSideBySide(fb, trees, [&refused](RecordRef& ref) { return refused.Keep(ref); }, slots);
}

// Index 1's repeated keys: every entry of the load but the first of a key (the lowest
// slot, the record taken first) refuses its record, and so does one whose key the index
// holds already (it keeps its entries: way kInsert; a merge has them among the keys).
// Each is reported with its record as it stands in the data file, in the order taken.
Status FindRefused(Fileblock& fb, BulkLoad& load, BulkWay way) {
  EntrySorter& keys = *load.keys[1];
  const auto refuse = [&](RecordRef ref) -> Status {
    // Two of the index's own entries with one key are a damaged index, no refusal.
    if (ref < load.first_slot) return Status(kErrEntryPresent);
    try {
      load.refused.push_back(ref);
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
    return Status::Ok();
  };
  if (way == BulkWay::kInsert) {
    SortedInserter index(fb, 1);
    std::string previous;
    bool any = false;
    for (;;) {
      bool more = false;
      std::string_view key;
      RecordRef ref = 0;
      STORE_RETURN_IF_ERROR(keys.Next(more, key, ref));
      if (!more) break;
      if (any && SameKey(key, previous)) {
        STORE_RETURN_IF_ERROR(refuse(ref));
        continue;
      }
      previous.assign(key);
      any = true;
      bool present = false;
      STORE_RETURN_IF_ERROR(index.Holds(key, ref, present));
      if (present) STORE_RETURN_IF_ERROR(refuse(ref));
    }
  } else {
    STORE_RETURN_IF_ERROR(ForEachRepeatedKey(keys, refuse));
  }
  STORE_RETURN_IF_ERROR(keys.Rewind());
  std::sort(load.refused.begin(), load.refused.end());
  fb.bulk_tally.refused = static_cast<uint32_t>(load.refused.size());
  fb.bulk_tally.stored = fb.bulk_tally.taken - fb.bulk_tally.refused;
  if (!load.refused_proc) return Status::Ok();
  std::vector<uint8_t> record(fb.data_descriptor().size);
  for (const int32_t slot : load.refused) {
    STORE_RETURN_IF_ERROR(fb.data.file->ReadAt(SlotPosition(fb, 0, slot), record));
    load.refused_proc(slot - load.first_slot, record);
  }
  return Status::Ok();
}

// Moves every record after the first refused one down over the refused ones, a block
// at a time (a block is read before anything is written over it: the writes go to
// slots no higher than the reads), and shortens the data file by the refused records.
Status CloseGaps(Fileblock& fb, const std::vector<int32_t>& refused) {
  StoreDescriptor& data = fb.data_descriptor();
  const uint64_t length = data.size;
  const uint32_t per_block = static_cast<uint32_t>(std::max<uint64_t>(1, kAppendBytes / length));
  std::vector<uint8_t> block(static_cast<size_t>(per_block * length));
  std::vector<uint8_t> kept;
  kept.reserve(block.size());
  uint32_t to = static_cast<uint32_t>(refused.front());
  size_t next = 0;
  for (uint32_t from = to; from <= data.slots_used;) {
    const uint32_t n = std::min(per_block, data.slots_used - from + 1);
    const std::span<uint8_t> bytes(block.data(), static_cast<size_t>(n * length));
    STORE_RETURN_IF_ERROR(fb.data.file->ReadAt(static_cast<uint64_t>(from) * length, bytes));
    kept.clear();
    for (uint32_t i = 0; i < n; ++i) {
      if (next < refused.size() && static_cast<uint32_t>(refused[next]) == from + i) {
        ++next;
        continue;
      }
      kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i * length),
                  bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * length));
    }
    if (!kept.empty()) {
      const uint64_t at = static_cast<uint64_t>(to) * length;
      STORE_RETURN_IF_ERROR(fb.data.file->WriteAt(at, kept));
      fb.data.file->StartWriteback(at, kept.size());
    }
    to += static_cast<uint32_t>(kept.size() / length);
    from += n;
  }
  data.slots_used = to - 1;
  data.header_changed = true;
  return fb.data.file->Truncate(static_cast<uint64_t>(to) * length);
}

// Every index takes its collected keys: the filled ones by the way chosen for each
// (a merge reads the old tree first), all sorted side by side; index 1's repeated keys
// found where they refuse their records; the empty indexes built side by side, the
// others one by one; the gaps of refused records closed last.
Status LoadKeys(Fileblock& fb, BulkLoad& load) {
  std::vector<BulkWay> ways(static_cast<size_t>(fb.index_count) + 1, BulkWay::kBuild);
  std::vector<std::vector<int32_t>> old_pages(ways.size());
  std::vector<EntrySorter*> sorters;
  bool flushed = false;
  for (int k = 1; k <= fb.index_count; ++k) {
    EntrySorter& keys = *load.keys[k];
    if (keys.count() == 0) continue;
    const StoreDescriptor& index = fb.descriptors[k];
    ways[k] = index.root_page == 0 ? BulkWay::kBuild : ChooseWay(index.entry_count, keys.count());
    if (ways[k] == BulkWay::kMerge) {
      // Every page of the fileblock written back and out of the pool: the old tree is
      // read from the file, and its pages are then written anew.
      if (!flushed) STORE_RETURN_IF_ERROR(FlushPages(fb, true));
      flushed = true;
      STORE_RETURN_IF_ERROR(ReadTree(fb, k, keys, old_pages[k]));
    }
    sorters.push_back(&keys);
  }
  STORE_RETURN_IF_ERROR(EntrySorter::SortSideBySide(sorters));
  if (load.refuse_at_finish && load.keys[1]->count() > 0) STORE_RETURN_IF_ERROR(FindRefused(fb, load, ways[1]));
  std::vector<int> together;
  for (int k = 1; k <= fb.index_count; ++k) {
    if (load.keys[k]->count() > 0 && ways[k] == BulkWay::kBuild) together.push_back(k);
  }
  if (together.size() < 2 || g_window_slots < 0) together.clear();
  if (!together.empty()) STORE_RETURN_IF_ERROR(BuildTogether(fb, together, load));
  const RefusedSlots refused(load.refused);
  for (int k = 1; k <= fb.index_count; ++k) {
    EntrySorter& keys = *load.keys[k];
    if (keys.count() > 0 && std::find(together.begin(), together.end(), k) == together.end()) {
      STORE_RETURN_IF_ERROR(LoadIndex(fb, k, ways[k], keys, refused, std::move(old_pages[k])));
    }
    keys.Clear();
  }
  return load.refused.empty() ? Status::Ok() : CloseGaps(fb, load.refused);
}

}  // namespace

BulkWay ChooseWay(uint64_t existing, uint64_t added) {
  if (existing == 0) return BulkWay::kBuild;
  return added * 100 >= (existing + added) * static_cast<uint64_t>(g_merge_share) ? BulkWay::kMerge
                                                                                 : BulkWay::kInsert;
}

void SetSlotWindowForTesting(int slots) { g_window_slots = slots; }

void SetMergeShareForTesting(int percent) { g_merge_share = percent == 0 ? kMergeSharePercent : percent; }

Status BeginBulkLoad(Fileblock& fb, BulkRepeatedKey repeated, BulkRefusedProc refused) {
  if (fb.bulk_load) return Status::Ok();
  fb.bulk_tally = BulkLoadTally{};
  if (fb.save_mode) return Status::Ok();
  const Status changed = FirstChange(fb);
  if (!changed.ok()) {
    NoteFailure(fb, fb.data.name);
    return changed;
  }
  // Pages of the data file still in the cache from whoever wrote it before (a file just
  // copied) set out for the disk now, while the load goes on: the commit at its close
  // would wait for them all (a hint; the commit alone makes them durable).
  if (uint64_t size = 0; fb.data.file->Size(size).ok() && size > 0) fb.data.file->StartWriteback(0, size);

  try {
    auto load = std::make_unique<BulkLoad>(fb.data.name);
    load->keys.resize(static_cast<size_t>(fb.index_count) + 1);
    for (int k = 1; k <= fb.index_count; ++k) {
      load->keys[k] = std::make_unique<EntrySorter>(load->scratch, fb.descriptors[k].key_length);
    }
    load->appended.reserve(kAppendBytes + fb.data_descriptor().size);
    const StoreDescriptor& data = fb.data_descriptor();
    if (repeated == BulkRepeatedKey::kRefuse && fb.index_count > 0 && !fb.descriptors[1].allow_duplicates) {
      // Index 1 finds the repeated keys, and the keys it holds, in its sorted pass where
      // the records' slots follow the order taken (no deleted slot is taken first);
      // otherwise each key goes in at once, as its own test.
      load->refuse_at_finish = data.first_free == -1;
      load->first_key_at_once = !load->refuse_at_finish;
      load->first_slot = static_cast<int32_t>(data.slots_used + 1);
      load->refused_proc = std::move(refused);
    }
    fb.bulk_load.reset(load.release());
  } catch (const std::bad_alloc&) {
    NoteFailure(fb, {});
    return Status(kErrNoRebuildMemory);
  }
  return Status::Ok();
}

Status AddBulkRecord(Fileblock& fb, RecordRef& ref, std::span<const uint8_t> record,
                     std::span<const std::string_view> keys) {
  STORE_RETURN_IF_ERROR(CheckRecord(fb, record, keys));
  if (fb.save_mode) {
    STORE_RETURN_IF_ERROR(AddJournaled(fb, ref, record, keys));
    ++fb.bulk_tally.taken;  // each record stored whole with its keys at once
    ++fb.bulk_tally.stored;
    return Status::Ok();
  }
  STORE_RETURN_IF_ERROR(BeginBulkLoad(fb, BulkRepeatedKey::kFail, {}));
  BulkLoad& load = *fb.bulk_load;
  if (!load.failed.ok()) return load.failed;
  StoreDescriptor& data = fb.data_descriptor();
  const StoreDescriptor before = data;
  const auto bytes = record.first(data.size);
  int32_t slot = 0;
  // The slot the record will take: a deleted one first, as RecordInsert takes it, else
  // the next one. Nothing is written to the file yet (AllocateSlot only reads the link).
  if (data.first_free != -1) {
    const Status allocated = AllocateSlot(fb, 0, slot);
    if (!allocated.ok()) return Fail(fb, allocated, fb.data.name);
  } else {
    if (data.slots_used >= static_cast<uint32_t>(INT32_MAX)) return Fail(fb, Status(kErrDamaged), {});
    slot = static_cast<int32_t>(data.slots_used + 1);
  }
  if (load.first_key_at_once) {
    // The slot is known, so index 1's insertion is its own test for the key: a key it
    // refuses (kErrEntryPresent) refuses the record, which then takes nothing.
    const Status inserted = InsertEntry(fb, 1, slot, keys[0]);
    if (!inserted.ok()) {
      data.first_free = before.first_free;
      data.free_count = before.free_count;
      data.last_allocation_reused = before.last_allocation_reused;
      data.header_changed = before.header_changed;
      return inserted.code() == kErrEntryPresent ? inserted : Fail(fb, inserted, fb.index.name);
    }
  }
  // The keys are kept before the record is stored: a record whose keys fail is not in
  // the file either, so that what a failure reports stored is exactly what is there.
  for (int k = load.first_key_at_once ? 2 : 1; k <= fb.index_count; ++k) {
    const Status added = load.keys[k]->Add(keys[k - 1], slot);
    if (!added.ok()) return Fail(fb, added, FileOfKeysFailure(fb, load, added));
  }
  // Deleted slots are taken first, so every record written in place comes before the
  // first appended one: the records stored are always the first ones taken.
  if (before.first_free != -1) {
    const Status written = fb.data.file->WriteAt(SlotPosition(fb, 0, slot), bytes);
    if (!written.ok()) return Fail(fb, written, fb.data.name);
    ++fb.bulk_tally.stored;
  } else {
    data.slots_used = static_cast<uint32_t>(slot);
    data.header_changed = true;
    if (load.appended.empty()) load.appended_from = static_cast<uint32_t>(slot);
    load.appended.insert(load.appended.end(), bytes.begin(), bytes.end());
    ++load.appended_count;
    if (load.appended.size() >= kAppendBytes) {
      const Status written = WriteAppended(fb, load);
      if (!written.ok()) {
        // This record fails with the write; it is the last of it, so a write cut short
        // never holds it whole.
        fb.bulk_tally.stored = std::min(fb.bulk_tally.stored, fb.bulk_tally.taken);
        return Fail(fb, written, fb.data.name);
      }
    }
  }
  ++fb.bulk_tally.taken;
  ref = slot;
  return Status::Ok();
}

Status FinishBulkLoad(Fileblock& fb) {
  if (!fb.bulk_load) return Status::Ok();
  // The load ends here whatever happens.
  std::unique_ptr<BulkLoad, BulkLoadDeleter> load = std::move(fb.bulk_load);
  if (!load->failed.ok()) return load->failed;
  Status status = WriteAppended(fb, *load);
  if (!status.ok()) {
    NoteFailure(fb, fb.data.name);
    fb.needs_rebuild = true;
    return status;
  }
  status = LoadKeys(fb, *load);
  if (!status.ok()) {
    fb.needs_rebuild = true;
    NoteFailure(fb, FileOfKeysFailure(fb, *load, status));
  }
  return status;
}

}  // namespace store
