// IndexRemove: deletes an entry, refilling pages that fall to 30 items.
//
// An entry in a leaf is simply removed; one in an interior page is replaced by its
// predecessor (the last entry of the rightmost leaf below its left child). A page left
// with 30 items borrows from, or merges with, one sibling: the right one, or the left one
// for the last child. A root emptied by a merge gives way to its only child.
#include <algorithm>

#include "store/internal/btree.h"
#include "store/internal/data_file.h"
#include "store/internal/journal.h"
#include "store/internal/page_pool.h"

namespace store {
namespace {

constexpr int kUnderflowAt = kHalfPage - 1;  // a page other than the root needs 31 items

struct RemoveWork {
  Fileblock& fb;
  int key_number;
  StoreDescriptor& index;
  RecordRef ref;
  std::string_view key;
  bool found = true;
  bool underflow = false;     // the page just handled fell below 31 items
};

Status JournalBefore(RemoveWork& w, const PageRef& page) { return JournalPage(w.fb, page); }

void RemoveItem(IndexPage& page, int k) {
  std::copy(page.items.begin() + k, page.items.begin() + page.count, page.items.begin() + k - 1);
  --page.count;
}

// Page A, child s of C, has fallen to 30 items: borrow from or merge with a sibling B.
Status Underflow(RemoveWork& w, int32_t a_no, int s, int32_t c_no) {
  PageRef c;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, c_no, c));
  bool right = s < c->count;
  if (!right && s < 1) return Status(kErrDamaged);
  int32_t b_no = c->Child(right ? s + 1 : s - 1);
  // Only a damaged tree links a page as its own sibling or parent: merging it with
  // itself would give up a page still in use.
  if (a_no == b_no || a_no == c_no || b_no == c_no) return Status(kErrDamaged);
  PageRef a;
  PageRef b;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, a_no, a));
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, b_no, b));
  STORE_RETURN_IF_ERROR(JournalBefore(w, a));
  STORE_RETURN_IF_ERROR(JournalBefore(w, b));
  STORE_RETURN_IF_ERROR(JournalBefore(w, c));
  int k = (b->count - kUnderflowAt) / 2;
  // Counts that could only come from a damaged page would overflow the page arrays.
  if ((k > 0 && a->count + k > kPageCapacity) ||
      (k <= 0 && a->count + 1 + b->count > kPageCapacity)) {
    return Status(kErrDamaged);
  }
  // From a page just fallen to 30 and a sibling that fits, borrowing and merging give
  // pages that fit again (a damaged file may give other counts: they are not promised).
  const bool promised = a->count == kUnderflowAt && CountFits(*b, false);
  if (right) {
    PageItem separator = c->Item(s + 1);
    separator.child = b->left_child;
    if (k > 0) {
      // A takes the separator and B's first k - 1 items; B's item k goes up.
      a->items[a->count] = separator;
      std::copy(b->items.begin(), b->items.begin() + k - 1, a->items.begin() + a->count + 1);
      a->count = static_cast<uint16_t>(a->count + k);
      PageItem up = b->Item(k);
      b->left_child = up.child;
      up.child = b_no;
      c->Item(s + 1) = up;
      std::copy(b->items.begin() + k, b->items.begin() + b->count, b->items.begin());
      b->count = static_cast<uint16_t>(b->count - k);
      STORE_CHECK(!promised || (CountFits(*a, false) && CountFits(*b, false)));
      w.underflow = false;
      MarkPageChanged(a);
      MarkPageChanged(b);
      MarkPageChanged(c);
      return Status::Ok();
    }
    a->items[a->count] = separator;
    std::copy(b->items.begin(), b->items.begin() + b->count, a->items.begin() + a->count + 1);
    a->count = static_cast<uint16_t>(a->count + 1 + b->count);
    STORE_CHECK(!promised || CountFits(*a, false));
    RemoveItem(*c, s + 1);
    MarkPageChanged(a);
    MarkPageChanged(c);
    STORE_RETURN_IF_ERROR(FreePage(w.fb, b));
    w.underflow = c->count <= kUnderflowAt;
    return Status::Ok();
  }
  PageItem separator = c->Item(s);
  separator.child = a->left_child;
  if (k > 0) {
    // A's items move up by k; below the separator come B's last k - 1 items, and the
    // item of B before them goes up.
    std::copy_backward(a->items.begin(), a->items.begin() + a->count,
                       a->items.begin() + a->count + k);
    a->items[k - 1] = separator;
    std::copy(b->items.begin() + b->count - k + 1, b->items.begin() + b->count, a->items.begin());
    PageItem up = b->Item(b->count - k + 1);
    a->left_child = up.child;
    up.child = a_no;
    c->Item(s) = up;
    b->count = static_cast<uint16_t>(b->count - k);
    a->count = static_cast<uint16_t>(a->count + k);
    STORE_CHECK(!promised || (CountFits(*a, false) && CountFits(*b, false)));
    w.underflow = false;
    MarkPageChanged(a);
    MarkPageChanged(b);
    MarkPageChanged(c);
    return Status::Ok();
  }
  b->items[b->count] = separator;
  std::copy(a->items.begin(), a->items.begin() + a->count, b->items.begin() + b->count + 1);
  b->count = static_cast<uint16_t>(b->count + 1 + a->count);
  STORE_CHECK(!promised || CountFits(*b, false));
  --c->count;
  MarkPageChanged(b);
  MarkPageChanged(c);
  STORE_RETURN_IF_ERROR(FreePage(w.fb, a));
  w.underflow = c->count <= kUnderflowAt;
  return Status::Ok();
}

// Replaces item k of page target by the last entry of the rightmost leaf below x.
Status ReplaceByPredecessor(RemoveWork& w, int32_t target_no, int k, int32_t x_no, int level) {
  if (level == kPathDepth) return Status(kErrDamaged);
  PageRef x;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, x_no, x));
  if (x->count == 0) return Status(kErrDamaged);
  int s = x->count;
  int32_t child = x->Child(s);
  if (child != 0) {
    STORE_RETURN_IF_ERROR(ReplaceByPredecessor(w, target_no, k, child, level + 1));
    return w.underflow ? Underflow(w, child, s, x_no) : Status::Ok();
  }
  // The target page is got again here, by number, rather than passed down: the descent
  // to this leaf may have obtained more pages than a page pointer outlives.
  PageRef target;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, target_no, target));
  STORE_RETURN_IF_ERROR(JournalBefore(w, target));
  STORE_RETURN_IF_ERROR(JournalBefore(w, x));
  PageItem predecessor = x->Item(s);
  predecessor.child = target->Item(k).child;
  target->Item(k) = predecessor;
  --x->count;
  w.underflow = x->count <= kUnderflowAt;
  MarkPageChanged(target);
  MarkPageChanged(x);
  return Status::Ok();
}

Status RemoveBelow(RemoveWork& w, int32_t page_no, int level) {
  if (page_no == 0) {
    w.found = false;
    w.underflow = false;
    return Status::Ok();
  }
  if (level == kPathDepth) return Status(kErrDamaged);
  PageRef page;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, page_no, page));
  int k = 0;
  int r = 0;
  bool hit = SearchPage(*page, w.key, w.ref, w.index.allow_duplicates, k, r);
  int32_t next = page->Child(r);
  if (hit && next == 0) {
    STORE_RETURN_IF_ERROR(JournalBefore(w, page));
    RemoveItem(*page, k);
    w.underflow = page->count <= kUnderflowAt;
    MarkPageChanged(page);
    return Status::Ok();
  }
  if (hit) {
    STORE_RETURN_IF_ERROR(ReplaceByPredecessor(w, page_no, k, next, level + 1));
  } else {
    STORE_RETURN_IF_ERROR(RemoveBelow(w, next, level + 1));
  }
  return w.underflow ? Underflow(w, next, r, page_no) : Status::Ok();
}

Status RemoveTree(RemoveWork& w) {
  int32_t root_no = w.index.root_page;
  STORE_RETURN_IF_ERROR(RemoveBelow(w, root_no, 0));
  if (!w.underflow || root_no == 0) return Status::Ok();
  PageRef root;
  STORE_RETURN_IF_ERROR(GetPage(w.fb, w.key_number, root_no, root));
  if (root->count != 0) return Status::Ok();
  STORE_RETURN_IF_ERROR(JournalBefore(w, root));
  int32_t child = root->left_child;
  STORE_RETURN_IF_ERROR(FreePage(w.fb, root));
  w.index.root_page = child;
  w.index.header_changed = true;
  return Status::Ok();
}

}  // namespace

Status RemoveEntry(Fileblock& fb, int key_number, RecordRef ref, std::string_view key) {
  RemoveWork w{fb, key_number, fb.descriptors[key_number], ref, key};
  STORE_RETURN_IF_ERROR(ChangeIndex(fb, key_number, -1, kErrIndexRemoveUndone, [&w](bool& done) {
    STORE_RETURN_IF_ERROR(JournalHeader(w.fb, kNoLink));
    STORE_RETURN_IF_ERROR(RemoveTree(w));
    done = w.found;
    return Status::Ok();
  }));
  return w.found ? Status::Ok() : Status(kErrNoEntryToRemove);
}

}  // namespace store
