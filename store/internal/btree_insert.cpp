// IndexInsert: adds an entry below the root, moving items to a sibling before splitting.
//
// The insertion descends to the leaf where the entry belongs; on the way back up a level
// whose child overflowed receives the pending item. A full page first tries to share
// with the one sibling named by its place in the parent (the right one, or the left one
// for the last child); only when that sibling is full too does it split 31 / 32 / 31,
// sending item 32 up. A root that splits gets a new root of one item above it.
#include <algorithm>
#include <array>

#include "store/internal/btree.h"
#include "store/internal/data_file.h"
#include "store/internal/journal.h"
#include "store/internal/page_pool.h"

namespace store {
namespace {

struct InsertWork {
  Fileblock& fb;
  int key_number;
  StoreDescriptor& index;
  RecordRef ref;
  std::string_view key;
  bool success = true;
  bool grow = false;          // the pending item must go into the level above
  PageItem pending{};
};

Status JournalBefore(InsertWork& w, const PageRef& page) { return JournalPage(w.fb, page); }

Status NewPageFor(InsertWork& w, int32_t& page_no, PageRef& page) {
  STORE_RETURN_IF_ERROR(NewPage(w.fb, w.key_number, page_no, page));
  return JournalPageAllocated(w.fb, page);
}

// The 63 items of a full page with the pending item after item r.
void WithPending(const IndexPage& page, int r, const PageItem& pending,
                 std::array<PageItem, kPageCapacity + 1>& all) {
  std::copy(page.items.begin(), page.items.begin() + r, all.begin());
  all[r] = pending;
  std::copy(page.items.begin() + r, page.items.begin() + page.count, all.begin() + r + 1);
}

// Full page P (child s of C) with the pending item after item r: shares items with the
// one sibling its place names, unless that sibling is full (done := false).
Status Redistribute(InsertWork& w, int32_t p_no, int r, int32_t c_no, int s, bool& done) {
  done = false;
  PageRef c;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, c_no, c));
  bool right = s < c->count;
  if (!right && s < 1) return Status(kErrDamaged);
  int sep_index = right ? s + 1 : s;  // C's item between P and its sibling
  int32_t s_no = c->Child(right ? s + 1 : s - 1);
  PageRef sib;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, s_no, sib));
  int n = sib->count;
  if (n >= kPageCapacity) return Status::Ok();
  STORE_RETURN_IF_ERROR(JournalBefore(w, c));
  STORE_RETURN_IF_ERROR(JournalBefore(w, sib));
  PageRef p;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, p_no, p));

  std::array<PageItem, kPageCapacity + 1> all;
  WithPending(*p, r, w.pending, all);
  // The whole run in entry order: left page, separator, right page. The separator takes
  // the right page's left child with it, so every item keeps the subtree after it.
  const PageRef& left = right ? p : sib;
  const PageRef& right_page = right ? sib : p;
  int32_t right_no = right ? s_no : p_no;
  PageItem separator = c->Item(sep_index);
  separator.child = right_page->left_child;
  std::array<PageItem, 2 * kPageCapacity + 2> run;
  int total = 0;
  if (right) {
    for (const PageItem& item : all) run[total++] = item;
  } else {
    for (int k = 1; k <= n; ++k) run[total++] = sib->Item(k);
  }
  run[total++] = separator;
  if (right) {
    for (int k = 1; k <= n; ++k) run[total++] = sib->Item(k);
  } else {
    for (const PageItem& item : all) run[total++] = item;
  }
  // P keeps ceil((n + 63) / 2) items, the sibling floor((n + 63) / 2).
  int left_count = right ? (n + kPageCapacity + 2) / 2 : (n + kPageCapacity + 1) / 2;
  int right_count = total - 1 - left_count;
  PageItem new_separator = run[left_count];
  std::copy(run.begin(), run.begin() + left_count, left->items.begin());
  left->count = static_cast<uint16_t>(left_count);
  std::copy(run.begin() + left_count + 1, run.begin() + total, right_page->items.begin());
  right_page->count = static_cast<uint16_t>(right_count);
  right_page->left_child = new_separator.child;
  new_separator.child = right_no;
  c->Item(sep_index) = new_separator;
  // Whatever the sibling held (below 62), the run of n + 64 halves into two fitting pages.
  STORE_CHECK(CountFits(*left, false) && CountFits(*right_page, false));
  MarkPageChanged(p);
  MarkPageChanged(sib);
  MarkPageChanged(c);
  done = true;
  return Status::Ok();
}

// Full page P with the pending item after item r: 31 items stay, item 32 goes up as the
// new pending item, 31 go to a new page Q.
Status Split(InsertWork& w, int32_t p_no, int r) {
  PageRef p;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, p_no, p));
  std::array<PageItem, kPageCapacity + 1> all;
  WithPending(*p, r, w.pending, all);
  int32_t q_no = 0;
  PageRef q;
  STORE_RETURN_IF_ERROR(NewPageFor(w, q_no, q));
  std::copy(all.begin(), all.begin() + kHalfPage, p->items.begin());
  p->count = kHalfPage;
  w.pending = all[kHalfPage];
  std::copy(all.begin() + kHalfPage + 1, all.end(), q->items.begin());
  q->count = kHalfPage;
  q->left_child = w.pending.child;
  w.pending.child = q_no;
  STORE_CHECK(p->count == kHalfPage && q->count == kHalfPage);
  MarkPageChanged(q);
  MarkPageChanged(p);
  return Status::Ok();
}

// Puts the pending item into page P (child s of C; C = 0 for the root) after item r.
Status InsertPending(InsertWork& w, int32_t p_no, int r, int32_t c_no, int s) {
  PageRef p;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, p_no, p));
  STORE_RETURN_IF_ERROR(JournalBefore(w, p));
  if (p->count < kPageCapacity) {
    std::copy_backward(p->items.begin() + r, p->items.begin() + p->count,
                       p->items.begin() + p->count + 1);
    p->items[r] = w.pending;
    ++p->count;
    STORE_CHECK(p->count <= kPageCapacity);
    w.grow = false;
    MarkPageChanged(p);
    return Status::Ok();
  }
  if (c_no != 0) {
    bool done = false;
    STORE_RETURN_IF_ERROR(Redistribute(w, p_no, r, c_no, s, done));
    if (done) {
      w.grow = false;
      return Status::Ok();
    }
  }
  return Split(w, p_no, r);
}

Status InsertBelow(InsertWork& w, int32_t page_no, int32_t parent_no, int s, int level) {
  if (page_no == 0) {
    w.grow = true;
    w.pending = PageItem{};
    w.pending.ref = w.ref;
    w.pending.SetKey(w.key);
    return Status::Ok();
  }
  if (level == kPathDepth) return Status(kErrDamaged);
  PageRef page;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, page_no, page));
  int k = 0;
  int r = 0;
  if (SearchPage(*page, w.key, w.ref, w.index.allow_duplicates, k, r)) {
    w.success = false;
    w.grow = false;
    return Status::Ok();
  }
  STORE_RETURN_IF_ERROR(InsertBelow(w, page->Child(r), page_no, r, level + 1));
  if (!w.grow) return Status::Ok();
  return InsertPending(w, page_no, r, parent_no, s);
}

Status InsertTree(InsertWork& w) {
  int32_t old_root = w.index.root_page;
  STORE_RETURN_IF_ERROR(InsertBelow(w, old_root, 0, 0, 0));
  if (!w.grow) return Status::Ok();
  int32_t root_no = 0;
  PageRef root;
  STORE_RETURN_IF_ERROR(NewPageFor(w, root_no, root));
  root->count = 1;
  root->left_child = old_root;
  root->items[0] = w.pending;
  STORE_CHECK(CountFits(*root, true));
  w.index.root_page = root_no;
  w.index.header_changed = true;
  MarkPageChanged(root);
  w.grow = false;
  return Status::Ok();
}

}  // namespace

Status InsertEntry(Fileblock& fb, int key_number, RecordRef ref, std::string_view key) {
  StoreDescriptor& index = fb.descriptors[key_number];
  if (key.size() > index.key_length) return Status(kErrKeyTooLong);
  InsertWork w{fb, key_number, index, ref, key};
  STORE_RETURN_IF_ERROR(ChangeIndex(fb, key_number, 1, kErrIndexInsertUndone, [&w](bool& done) {
    STORE_RETURN_IF_ERROR(InsertTree(w));
    done = w.success;
    return JournalHeader(w.fb, kNoLink);  // unless an allocation wrote it
  }));
  return w.success ? Status::Ok() : Status(kErrEntryPresent);
}

}  // namespace store
