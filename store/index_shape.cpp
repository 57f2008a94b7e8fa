// IndexMeasure: the header counts of an index and the shape of its tree.
#include "store/index_shape.h"

#include <unordered_set>

#include "store/internal/api_edge.h"
#include "store/internal/page_pool.h"

namespace store {
namespace {

// Levels from the root to the leftmost leaf.
Status LeftDepth(Fileblock& fb, int key_number, int& depth) {
  depth = 0;
  for (int32_t page_no = fb.index_descriptor(key_number).root_page; page_no != 0;) {
    if (depth == kPathDepth) return Status(kErrDamaged);  // deeper than any real tree
    PageRef page;
    STORE_RETURN_IF_ERROR(GetPage(fb, key_number, page_no, page));
    ++depth;
    page_no = page->left_child;
  }
  return Status::Ok();
}

// Every page, level by level. The pages of a level are kept by number only: a page
// pointer would not outlive the reads of the level's other pages.
Status WalkLevels(Fileblock& fb, int key_number, std::vector<IndexLevel>& levels) {
  levels.clear();
  const int32_t root = fb.index_descriptor(key_number).root_page;
  std::vector<int32_t> level;
  if (root != 0) level.push_back(root);
  // A page met twice (links shared or in a cycle) or a tree deeper than 8 levels is
  // damaged; so the walk reads each page of the file at most once.
  std::unordered_set<int32_t> visited;
  while (!level.empty()) {
    if (levels.size() == kPathDepth) return Status(kErrDamaged);
    IndexLevel shape;
    uint32_t leaves = 0;
    std::vector<int32_t> below;
    for (int32_t page_no : level) {
      if (!visited.insert(page_no).second) return Status(kErrDamaged);
      PageRef page;
      STORE_RETURN_IF_ERROR(GetPage(fb, key_number, page_no, page));
      ++shape.pages;
      shape.items += page->count;
      if (page->IsLeaf()) {
        ++leaves;
        continue;
      }
      for (int k = 0; k <= page->count; ++k) below.push_back(page->Child(k));
    }
    // All leaves stand at one depth.
    if (leaves != 0 && leaves != shape.pages) return Status(kErrDamaged);
    levels.push_back(shape);
    level = std::move(below);
  }
  return Status::Ok();
}

}  // namespace
}  // namespace store

void IndexMeasure(Fileblock* handle, int keyNumber, IndexShape& shape, bool withLevels) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  const store::StoreDescriptor& index = handle->index_descriptor(keyNumber);
  IndexShape measured;
  measured.entries = static_cast<int32_t>(index.entry_count);
  measured.pages_in_use = index.slots_used - index.free_count;
  measured.pages_free = index.free_count;
  store::Status status;
  if (withLevels) {
    status = store::WalkLevels(*handle, keyNumber, measured.levels);
    measured.depth = static_cast<int>(measured.levels.size());
  } else {
    status = store::LeftDepth(*handle, keyNumber, measured.depth);
  }
  if (!status.ok()) {
    measured.depth = 0;
    measured.levels.clear();
  }
  shape = std::move(measured);
  call.Finish(status, handle);
}
