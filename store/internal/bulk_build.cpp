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
#include <cstdint>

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
  if (slots > static_cast<uint64_t>(INT32_MAX)) return Status(kErrNotClosed);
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
  STORE_RETURN_IF_ERROR(WritePage(fb_, key_number_, page_no, l.page));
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

}  // namespace store
