// The bottom-up index builder (contract in bulk_build.h).
//
// Entries arrive in entry order. Each goes into the leaf being filled while that leaf
// takes more; otherwise the leaf is complete, and the entry is a separator that goes up:
// into the page being filled one level up while it takes more, else that page is complete
// too and the separator goes on up. A completed page is written at once and hung below
// the level above it: as the first child of the page being filled there, or as the child
// of its last item (the separator just before it). Because the plan fixes every page's
// item count and the separators between pages number one less than the pages, the last
// entry completes the last page of every level and the single page on top is the root.
#include "store/internal/bulk_build.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "store/internal/btree.h"
#include "store/internal/check.h"
#include "store/internal/data_file.h"
#include "store/internal/slots.h"

namespace store {
namespace {

int g_fill = kBulkFill;

}  // namespace

int BulkFill() { return g_fill; }
void SetBulkFillForTesting(int fill) { g_fill = fill == 0 ? kBulkFill : fill; }

std::vector<LevelPlan> PlanTree(uint64_t entries, int fill) {
  std::vector<LevelPlan> levels;
  if (entries == 0) return levels;
  const uint64_t part = static_cast<uint64_t>(std::clamp(fill, kHalfPage, kPageCapacity)) + 1;
  // Parts of a level: the items of its pages and one more per page.
  for (uint64_t parts = entries + 1;;) {
    if (parts <= kPageCapacity + 1) {
      levels.push_back(LevelPlan{1, parts});
      break;
    }
    // Below the root every page takes 32..63 parts (31..62 items).
    const uint64_t fewest = (parts + kPageCapacity) / (kPageCapacity + 1);
    const uint64_t most = parts / (kHalfPage + 1);
    const uint64_t pages = std::clamp((parts + part - 1) / part, fewest, most);
    levels.push_back(LevelPlan{static_cast<uint32_t>(pages), parts});
    parts = pages;
  }
  return levels;
}

SlotWindow::SlotWindow(Fileblock& fb, uint32_t first, uint32_t slots)
    : fb_(fb), first_(first), slots_(slots), base_(first),
      bytes_(static_cast<size_t>(slots) * 2 * fb.slot_size, 0) {
  STORE_CHECK(first >= 1 && slots >= static_cast<uint32_t>(kPathDepth));
}

bool SlotWindow::Put(int key_number, int32_t page_no, const IndexPage& page) {
  if (page_no < 0 || static_cast<uint32_t>(page_no) < first_) return false;
  const uint32_t slot = static_cast<uint32_t>(page_no);
  STORE_CHECK(slot >= base_ && slot - base_ < 2 * slots_ && page.count <= kPageCapacity);
  highest_ = std::max(highest_, slot);
  const StoreDescriptor& d = fb_.descriptors[key_number];
  EncodePageInto(page, d.key_length,
                 bytes_.data() + static_cast<size_t>(slot - base_) * fb_.slot_size + d.key_offset);
  return true;
}

Status SlotWindow::Write(uint32_t count) {
  if (count == 0) return Status::Ok();
  if (!fb_.index.is_open()) return Status(kErrInvalidHandle);
  STORE_CHECK(base_ + count - 1 <= fb_.slot_count);
  const uint64_t at = static_cast<uint64_t>(base_) * fb_.slot_size;
  const size_t size = static_cast<size_t>(count) * fb_.slot_size;
  STORE_RETURN_IF_ERROR(fb_.index.file->WriteAt(at, std::span<const uint8_t>(bytes_.data(), size)));
  // The slots go on to the disk while the builds go on; the commit at the close waits less.
  fb_.index.file->StartWriteback(at, size);
  return Status::Ok();
}

Status SlotWindow::Advance() {
  const uint32_t count = std::min(slots_, fb_.slot_count + 1 - std::min(base_, fb_.slot_count + 1));
  STORE_RETURN_IF_ERROR(Write(count));
  // Only the few pages past end() move to the front; the rest is zeroed again.
  const size_t slot = fb_.slot_size;
  const size_t half = static_cast<size_t>(slots_) * slot;
  const size_t carried = highest_ >= end() ? static_cast<size_t>(highest_ - end() + 1) * slot : 0;
  std::memcpy(bytes_.data(), bytes_.data() + half, carried);
  std::memset(bytes_.data() + carried, 0, half);
  base_ += slots_;
  return Status::Ok();
}

Status SlotWindow::Finish(uint32_t last) {
  if (last < base_) return Status::Ok();
  STORE_CHECK(last - base_ < 2 * slots_);
  return Write(last - base_ + 1);
}

TreeBuilder::TreeBuilder(Fileblock& fb, int key_number, int fill)
    : fb_(fb), key_number_(key_number), fill_(fill) {}

void TreeBuilder::BeginPage(Level& level) {
  level.page.count = 0;
  level.page.left_child = 0;
  level.has_first_child = false;
  level.items_due = level.plan.ItemsOfPage(level.page_index);
}

Status TreeBuilder::Start(uint64_t entries) {
  StoreDescriptor& index = fb_.descriptors[key_number_];
  STORE_CHECK(!fb_.save_mode && index.root_page == 0);
  entries_ = entries;
  added_ = 0;
  index.position_valid = false;
  if (entries == 0) return Status::Ok();
  const std::vector<LevelPlan> plan = PlanTree(entries, fill_);
  STORE_CHECK(plan.size() <= static_cast<size_t>(kPathDepth));
  levels_.assign(plan.size(), Level{});
  uint64_t pages = 0;
  for (size_t i = 0; i < plan.size(); ++i) {
    levels_[i].plan = plan[i];
    BeginPage(levels_[i]);
    pages += plan[i].pages;
  }
  STORE_RETURN_IF_ERROR(FirstChange(fb_));
  // The slots the plan needs beyond the pages to reuse and the free chain, made in one go.
  const uint64_t at_hand = reuse_.size() + index.free_count;
  const uint64_t new_pages = pages > at_hand ? pages - at_hand : 0;
  const uint64_t slots = static_cast<uint64_t>(index.slots_used) + new_pages;
  if (slots > static_cast<uint64_t>(INT32_MAX)) return Status(kErrDamaged);
  return ExtendIndexFile(fb_, static_cast<uint32_t>(slots));
}

Status TreeBuilder::Complete(size_t level) {
  Level& l = levels_[level];
  const bool root = level + 1 == levels_.size();
  STORE_CHECK(l.page.count == l.items_due && l.page_index < l.plan.pages);
  STORE_CHECK(CountFits(l.page, root));
  STORE_CHECK((level == 0) == (l.page.left_child == 0));
  int32_t page_no = 0;
  if (reused_ < reuse_.size()) {
    page_no = reuse_[reused_++];
  } else {
    STORE_RETURN_IF_ERROR(AllocateSlot(fb_, key_number_, page_no));
  }
  if (window_ == nullptr || !window_->Put(key_number_, page_no, l.page)) {
    STORE_RETURN_IF_ERROR(WritePage(fb_, key_number_, page_no, l.page));
  }
  ++pages_written_;
  ++l.page_index;
  if (root) {
    root_ = page_no;
  } else {
    Level& up = levels_[level + 1];
    if (!up.has_first_child) {
      STORE_CHECK(up.page.count == 0);
      up.page.left_child = page_no;
      up.has_first_child = true;
    } else {
      up.page.Item(up.page.count).child = page_no;
    }
    if (l.page_index < l.plan.pages) BeginPage(l);
  }
  return Status::Ok();
}

Status TreeBuilder::Push(size_t level, const PageItem& item) {
  STORE_CHECK(level < levels_.size());
  Level& l = levels_[level];
  if (l.page.count < l.items_due) {
    l.page.items[l.page.count++] = item;
    return Status::Ok();
  }
  STORE_RETURN_IF_ERROR(Complete(level));
  return Push(level + 1, item);
}

Status TreeBuilder::Add(std::string_view key, RecordRef ref) {
  STORE_CHECK(added_ < entries_);
  STORE_CHECK(key.size() <= fb_.descriptors[key_number_].key_length);
  ++added_;
  Level& leaf = levels_[0];
  if (leaf.page.count < leaf.items_due) {
    // The common case: the entry goes into the leaf being filled, in place. Only the
    // index's key bytes are set; the bytes past them stay zero from the page's start.
    PageItem& item = leaf.page.items[leaf.page.count++];
    item.ref = ref;
    item.child = 0;
    item.key_length = static_cast<uint8_t>(key.size());
    std::memcpy(item.key.data(), key.data(), key.size());
    std::memset(item.key.data() + key.size(), 0, fb_.descriptors[key_number_].key_length - key.size());
    return Status::Ok();
  }
  PageItem item;
  item.ref = ref;
  item.child = 0;
  item.SetKey(key);
  return Push(0, item);
}

Status TreeBuilder::Finish() {
  StoreDescriptor& index = fb_.descriptors[key_number_];
  STORE_CHECK(added_ == entries_);
  if (entries_ == 0) return Status::Ok();
  for (size_t level = 0; level < levels_.size(); ++level) {
    STORE_RETURN_IF_ERROR(Complete(level));
    STORE_CHECK(levels_[level].page_index == levels_[level].plan.pages);
  }
  index.root_page = root_;
  index.entry_count = static_cast<uint32_t>(entries_);
  index.header_changed = true;
  return Status::Ok();
}

Status BuildSideBySide(Fileblock& fb, std::span<const SideBySideTree> trees, const EntryFilter& keep,
                       uint32_t window_slots) {
  constexpr uint32_t kWindowBytes = 1 << 20;
  struct Previous {
    std::array<char, kMaxKeyLength> key{};
    size_t size = 0;
    bool any = false;
  };
  std::vector<Previous> previous(trees.size());
  const uint32_t slots = window_slots > 0 ? window_slots : kWindowBytes / fb.slot_size;
  SlotWindow window(fb, fb.slot_count + 1, std::max<uint32_t>(kPathDepth, slots));
  std::vector<std::unique_ptr<TreeBuilder>> builders;
  for (const SideBySideTree& t : trees) {
    builders.push_back(std::make_unique<TreeBuilder>(fb, t.key_number));
    builders.back()->WriteThrough(&window);
    STORE_RETURN_IF_ERROR(builders.back()->Start(t.entries));
  }
  std::vector<bool> done(trees.size(), false);
  for (;;) {
    bool all_done = true;
    for (size_t i = 0; i < trees.size(); ++i) {
      const int k = trees[i].key_number;
      EntrySorter& keys = *trees[i].keys;
      const bool unique = !fb.descriptors[k].allow_duplicates;
      while (!done[i] && fb.descriptors[k].slots_used < window.end()) {
        bool more = false;
        std::string_view key;
        RecordRef ref = 0;
        STORE_RETURN_IF_ERROR(keys.Next(more, key, ref));
        if (!more) {
          STORE_RETURN_IF_ERROR(builders[i]->Finish());
          done[i] = true;
          break;
        }
        if (keep && !keep(ref)) continue;
        if (unique) {
          Previous& p = previous[i];
          if (p.any && SameKey(std::string_view(p.key.data(), p.size), key)) return Status(kErrEntryPresent);
          std::copy(key.begin(), key.end(), p.key.begin());
          p.size = key.size();
          p.any = true;
        }
        STORE_RETURN_IF_ERROR(builders[i]->Add(key, ref));
      }
      all_done = all_done && done[i];
    }
    if (all_done) break;
    STORE_RETURN_IF_ERROR(window.Advance());
  }
  uint32_t last = 0;
  for (const SideBySideTree& t : trees) last = std::max(last, fb.descriptors[t.key_number].slots_used);
  return window.Finish(last);
}

}  // namespace store
