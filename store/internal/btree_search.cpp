// Page search and the descent from the root that sets an index's position.
#include "store/internal/btree.h"
#include "store/internal/page_pool.h"

namespace store {

bool SearchPage(const IndexPage& page, std::string_view key, RecordRef ref,
                bool allow_duplicates, int& k, int& r) {
  int lo = 1;
  int hi = page.count;
  k = 0;
  // The loop narrows [lo, hi] from both sides; an equal item moves both bounds past it,
  // which is how a hit shows (lo - hi = 2).
  while (hi >= lo) {
    k = (lo + hi) / 2;
    const PageItem& item = page.Item(k);
    int c = CompareEntries(key, ref, item.Key(), item.ref, allow_duplicates);
    if (c <= 0) hi = k - 1;
    if (c >= 0) lo = k + 1;
  }
  r = hi;
  return lo - hi == 2;
}

Status FindPath(Fileblock& fb, int key_number, std::string_view key, RecordRef ref, bool& found) {
  StoreDescriptor& d = fb.descriptors[key_number];
  d.position_valid = false;
  d.depth = 0;
  found = false;
  int32_t page_no = d.root_page;
  while (page_no != 0 && !found) {
    if (d.depth == kPathDepth) {
      d.depth = 0;
      return Status(kErrDamaged);  // deeper than any real tree: a cycle of links
    }
    PageRef page;
    Status status = GetPage(fb, key_number, page_no, page);
    if (!status.ok()) {
      d.depth = 0;
      return status;
    }
    int k = 0;
    int r = 0;
    found = SearchPage(*page, key, ref, d.allow_duplicates, k, r);
    d.path[d.depth++] = PathEntry{page_no, static_cast<uint8_t>(found ? k : r)};
    if (!found) page_no = page->Child(r);
  }
  if (!found) {
    while (d.depth > 0 && d.path[d.depth - 1].index == 0) --d.depth;
  }
  STORE_CHECK(d.depth <= kPathDepth);
  d.position_valid = true;
  return Status::Ok();
}

Status HasEntry(Fileblock& fb, int key_number, RecordRef ref, std::string_view key, bool& present) {
  const StoreDescriptor& d = fb.descriptors[key_number];
  present = false;
  int32_t page_no = d.root_page;
  for (int level = 0; page_no != 0; ++level) {
    if (level == kPathDepth) return Status(kErrDamaged);
    PageRef page;
    STORE_RETURN_IF_ERROR(GetPage(fb, key_number, page_no, page));
    int k = 0;
    int r = 0;
    if (SearchPage(*page, key, ref, d.allow_duplicates, k, r)) {
      present = true;
      return Status::Ok();
    }
    page_no = page->Child(r);
  }
  return Status::Ok();
}

}  // namespace store
