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
  Status failed;
};

void BulkLoadDeleter::operator()(BulkLoad* load) const { delete load; }

namespace {

// Appended records are written when this many bytes of them wait.
constexpr size_t kAppendBytes = 1 << 20;
// The builds of empty indexes write about this many bytes of whole index slots at once.
constexpr uint32_t kWindowBytes = 1 << 20;
int g_window_slots = 0;  // 0: from kWindowBytes; -1: no window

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

// In an index without duplicates two entries with one key refuse the load
// (kErrEntryPresent).
Status CheckNoDuplicates(EntrySorter& keys) {
  STORE_RETURN_IF_ERROR(ForEachRepeatedKey(keys, [](RecordRef) { return Status(kErrEntryPresent); }));
  return keys.Rewind();
}

Status BuildFrom(Fileblock& fb, int k, EntrySorter& keys, std::vector<int32_t> reuse) {
  TreeBuilder tree(fb, k);
  tree.ReusePages(std::move(reuse));
  STORE_RETURN_IF_ERROR(tree.Start(keys.count()));
  STORE_RETURN_IF_ERROR(DrainEntries(keys, [&](std::string_view key, RecordRef ref) { return tree.Add(key, ref); }));
  STORE_RETURN_IF_ERROR(tree.Finish());
  // Pages of the old tree the new one did not need go on the free chain.
  for (int32_t page : tree.UnusedPages()) STORE_RETURN_IF_ERROR(ReleaseSlot(fb, k, page));
  return Status::Ok();
}

// Index k takes the entries collected for it.
Status LoadIndex(Fileblock& fb, int k, EntrySorter& keys) {
  StoreDescriptor& index = fb.descriptors[k];
  if (keys.count() == 0) return Status::Ok();
  const BulkWay way = index.root_page == 0 ? BulkWay::kBuild : ChooseWay(index.entry_count, keys.count());
  std::vector<int32_t> old_pages;
  if (way == BulkWay::kMerge) {
    // Every page of the fileblock written back and out of the pool: the old tree is read
    // from the file, and its pages are then written anew.
    STORE_RETURN_IF_ERROR(FlushPages(fb, true));
    STORE_RETURN_IF_ERROR(ReadTree(fb, k, keys, old_pages));
  }
  STORE_RETURN_IF_ERROR(keys.Sort());
  if (!index.allow_duplicates) STORE_RETURN_IF_ERROR(CheckNoDuplicates(keys));
  if (way == BulkWay::kInsert) {
    return DrainEntries(keys, [&](std::string_view key, RecordRef ref) { return InsertEntry(fb, k, ref, key); });
  }
  if (way == BulkWay::kMerge) {
    index.root_page = 0;
    index.entry_count = 0;
    index.header_changed = true;
  }
  return BuildFrom(fb, k, keys, std::move(old_pages));
}

// The empty indexes `ks` take their entries side by side: their pages, which fill the
// slots past the index file's end, go through one SlotWindow, so the file takes a run of
// whole slots per write rather than a write per page (the same bytes in the end). Each
// build is driven until its SlotsUsed reaches the window's end, the window then written.
//
// An index without duplicates is checked for them in the same pass, key by key against
// the one before: a duplicate (kErrEntryPresent) fails the load part-way through the
// builds, and the fileblock is left for the rebuild as after any failure of the load.
Status BuildTogether(Fileblock& fb, const std::vector<int>& ks, BulkLoad& load) {
  for (int k : ks) STORE_RETURN_IF_ERROR(load.keys[k]->Sort());
  struct Previous {
    std::array<char, kMaxKeyLength> key{};
    size_t size = 0;
    bool any = false;
  };
  std::vector<Previous> previous(ks.size());
  const uint32_t slots = g_window_slots > 0 ? static_cast<uint32_t>(g_window_slots) : kWindowBytes / fb.slot_size;
  SlotWindow window(fb, fb.slot_count + 1, std::max<uint32_t>(kPathDepth, slots));
  std::vector<std::unique_ptr<TreeBuilder>> trees;
  for (int k : ks) {
    trees.push_back(std::make_unique<TreeBuilder>(fb, k));
    trees.back()->WriteThrough(&window);
    STORE_RETURN_IF_ERROR(trees.back()->Start(load.keys[k]->count()));
  }
  std::vector<bool> done(ks.size(), false);
  for (;;) {
    bool all_done = true;
    for (size_t i = 0; i < ks.size(); ++i) {
      EntrySorter& keys = *load.keys[ks[i]];
      while (!done[i] && fb.descriptors[ks[i]].slots_used < window.end()) {
        bool more = false;
        std::string_view key;
        RecordRef ref = 0;
        STORE_RETURN_IF_ERROR(keys.Next(more, key, ref));
        if (more) {
          if (!fb.descriptors[ks[i]].allow_duplicates) {
            Previous& p = previous[i];
            if (p.any && std::string_view(p.key.data(), p.size) == key) return Status(kErrEntryPresent);
            std::copy(key.begin(), key.end(), p.key.begin());
            p.size = key.size();
            p.any = true;
          }
          STORE_RETURN_IF_ERROR(trees[i]->Add(key, ref));
        } else {
          STORE_RETURN_IF_ERROR(trees[i]->Finish());
          done[i] = true;
        }
      }
      all_done = all_done && done[i];
    }
    if (all_done) break;
    STORE_RETURN_IF_ERROR(window.Advance());
  }
  uint32_t last = 0;
  for (int k : ks) last = std::max(last, fb.descriptors[k].slots_used);
  return window.Finish(last);
}

}  // namespace

BulkWay ChooseWay(uint64_t existing, uint64_t added) {
  if (existing == 0) return BulkWay::kBuild;
  return added * 100 >= (existing + added) * static_cast<uint64_t>(g_merge_share) ? BulkWay::kMerge
                                                                                 : BulkWay::kInsert;
}

void SetSlotWindowForTesting(int slots) { g_window_slots = slots; }

void SetMergeShareForTesting(int percent) { g_merge_share = percent == 0 ? kMergeSharePercent : percent; }

Status BeginBulkLoad(Fileblock& fb, bool first_key_at_once) {
  if (fb.bulk_load) return Status::Ok();
  fb.bulk_tally = BulkLoadTally{};
  if (fb.save_mode) return Status::Ok();
  const Status changed = FirstChange(fb);
  if (!changed.ok()) {
    NoteFailure(fb, fb.data.name);
    return changed;
  }
  try {
    auto load = std::make_unique<BulkLoad>(fb.data.name);
    load->keys.resize(static_cast<size_t>(fb.index_count) + 1);
    for (int k = 1; k <= fb.index_count; ++k) {
      load->keys[k] = std::make_unique<EntrySorter>(load->scratch, fb.descriptors[k].key_length);
    }
    load->appended.reserve(kAppendBytes + fb.data_descriptor().size);
    load->first_key_at_once = first_key_at_once && fb.index_count > 0;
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
  STORE_RETURN_IF_ERROR(BeginBulkLoad(fb, false));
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
  if (!status.ok()) NoteFailure(fb, fb.data.name);
  // The empty indexes first, built side by side; then the others one by one.
  std::vector<int> together;
  for (int k = 1; k <= fb.index_count; ++k) {
    if (load->keys[k]->count() > 0 && fb.descriptors[k].root_page == 0) together.push_back(k);
  }
  if (together.size() < 2 || g_window_slots < 0) together.clear();
  if (status.ok() && !together.empty()) status = BuildTogether(fb, together, *load);
  for (int k = 1; k <= fb.index_count && status.ok(); ++k) {
    if (std::find(together.begin(), together.end(), k) == together.end()) status = LoadIndex(fb, k, *load->keys[k]);
    load->keys[k]->Clear();
  }
  if (!status.ok()) {
    fb.needs_rebuild = true;
    NoteFailure(fb, FileOfKeysFailure(fb, *load, status));
  }
  return status;
}

}  // namespace store
