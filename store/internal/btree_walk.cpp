// Stepping through an index in entry order from its position, and the searches built on
// stepping (IndexFind, IndexSearch, IndexFindEntry).
//
// The position is path[0..depth-1]: path[0] is the root, and the position is item
// path[depth-1].index of page path[depth-1].page. Between calls the pages on the path are
// fetched again by number, so a step usually touches only the current leaf.
#include "store/internal/btree.h"
#include "store/internal/page_pool.h"

namespace store {
namespace {

bool Expected(Status s) {
  return s.code() == kErrNoNext || s.code() == kErrNoPrevious || s.code() == kErrNextInvalid ||
         s.code() == kErrPreviousInvalid;
}

// The step at the position: the path holds depth (1..8) steps.
const PathEntry& TopStep(const StoreDescriptor& d) {
  STORE_CHECK(d.depth >= 1 && d.depth <= kPathDepth);
  return d.path[d.depth - 1];
}

// Gets the page of a path step and checks that the step's index fits it.
Status PathPage(Fileblock& fb, int key_number, const PathEntry& step, PageRef& page) {
  STORE_RETURN_IF_ERROR(GetPage(fb, key_number, step.page, page));
  if (step.index > page->count) return Status(kErrDamaged);
  return Status::Ok();
}

Status PushPath(StoreDescriptor& d, int32_t page_no, int index) {
  STORE_CHECK(d.depth <= kPathDepth);
  if (d.depth == kPathDepth) return Status(kErrDamaged);
  d.path[d.depth++] = PathEntry{page_no, static_cast<uint8_t>(index)};
  return Status::Ok();
}

// The entry at the position (depth > 0).
Status ItemAtPosition(Fileblock& fb, int key_number, RecordRef& ref, std::string& key) {
  StoreDescriptor& d = fb.descriptors[key_number];
  PageRef page;
  STORE_RETURN_IF_ERROR(PathPage(fb, key_number, TopStep(d), page));
  int index = TopStep(d).index;
  if (index < 1) return Status(kErrDamaged);
  ref = page->Item(index).ref;
  key.assign(page->Item(index).Key());
  return Status::Ok();
}

// The entry a step starts from (origin, when there is one: has := true): the one at a
// valid position, or the one the caller names when the step re-finds its place.
void CallersOrigin(RecordRef ref, const std::string& key, PageItem& origin, bool& has) {
  origin.ref = ref;
  origin.SetKey(key);
  has = true;
}

Status Next(Fileblock& fb, int key_number, RecordRef& ref, std::string& key, PageItem& origin,
            bool& has_origin) {
  StoreDescriptor& d = fb.descriptors[key_number];
  has_origin = false;
  if (!d.position_valid) {
    if (!d.auto_reposition) return Status(kErrNextInvalid);
    CallersOrigin(ref, key, origin, has_origin);
    bool found = false;
    STORE_RETURN_IF_ERROR(FindPath(fb, key_number, key, ref, found));
  }
  d.position_valid = false;
  PageRef page;
  int32_t next = d.root_page;
  if (d.depth > 0) {
    const PathEntry& top = d.path[d.depth - 1];
    STORE_RETURN_IF_ERROR(PathPage(fb, key_number, top, page));
    if (!has_origin && top.index >= 1) {
      origin = page->Item(top.index);
      has_origin = true;
    }
    next = page->Child(top.index);
  }
  while (next != 0) {
    STORE_RETURN_IF_ERROR(GetPage(fb, key_number, next, page));
    STORE_RETURN_IF_ERROR(PushPath(d, next, 0));
    next = page->left_child;
  }
  if (d.depth > 0) {
    for (;;) {
      STORE_RETURN_IF_ERROR(PathPage(fb, key_number, d.path[d.depth - 1], page));
      if (d.depth < 2 || d.path[d.depth - 1].index != page->count) break;
      --d.depth;
    }
    PathEntry& top = d.path[d.depth - 1];
    if (top.index < page->count) {
      ++top.index;
      ref = page->Item(top.index).ref;
      key.assign(page->Item(top.index).Key());
      d.position_valid = true;
      return Status::Ok();
    }
    d.depth = 0;
  }
  d.position_valid = true;
  return Status(kErrNoNext);
}

Status Previous(Fileblock& fb, int key_number, RecordRef& ref, std::string& key, PageItem& origin,
                bool& has_origin) {
  StoreDescriptor& d = fb.descriptors[key_number];
  has_origin = false;
  if (!d.position_valid) {
    if (!d.auto_reposition) return Status(kErrPreviousInvalid);
    CallersOrigin(ref, key, origin, has_origin);
    bool found = false;
    STORE_RETURN_IF_ERROR(FindPath(fb, key_number, key, ref, found));
    if (!found) {
      // The position is now the entry before the one given, which is the answer.
      if (d.depth == 0) return Status(kErrNoPrevious);
      return ItemAtPosition(fb, key_number, ref, key);
    }
  }
  d.position_valid = false;
  PageRef page;
  int32_t next = d.root_page;
  if (d.depth > 0) {
    PathEntry& top = d.path[d.depth - 1];
    STORE_RETURN_IF_ERROR(PathPage(fb, key_number, top, page));
    if (top.index < 1) return Status(kErrDamaged);
    if (!has_origin) {
      origin = page->Item(top.index);
      has_origin = true;
    }
    --top.index;
    next = page->Child(top.index);
  }
  while (next != 0) {
    STORE_RETURN_IF_ERROR(GetPage(fb, key_number, next, page));
    STORE_RETURN_IF_ERROR(PushPath(d, next, page->count));
    next = page->Child(page->count);
  }
  if (d.depth > 0) {
    while (d.depth >= 2 && d.path[d.depth - 1].index == 0) --d.depth;
    if (d.path[d.depth - 1].index > 0) {
      STORE_RETURN_IF_ERROR(ItemAtPosition(fb, key_number, ref, key));
      d.position_valid = true;
      return Status::Ok();
    }
    d.depth = 0;
  }
  d.position_valid = true;
  return Status(kErrNoPrevious);
}

// After a failure of page access the path may be half built: forget it.
Status ForgetPositionOnFault(Fileblock& fb, int key_number, Status s) {
  if (!s.ok() && !Expected(s)) {
    fb.descriptors[key_number].depth = 0;
    fb.descriptors[key_number].position_valid = false;
  }
  return s;
}

// One step by `step` (Next, direction 1, or Previous, -1): (ref, key) change only when it
// succeeds. In a sound tree every step goes strictly onwards in entry order. A damaged
// tree whose pages are linked twice (or in a ring) would give the same entries again and
// again, for as long as the caller keeps asking: a step that does not go onwards ends
// with kErrNotClosed. Each entry of a walk is then new, so no walk outlasts the items of
// the index's pages.
using StepProc = Status (*)(Fileblock&, int, RecordRef&, std::string&, PageItem&, bool&);

Status Step(StepProc step, int direction, Fileblock& fb, int key_number, RecordRef& ref,
            std::string& key) {
  RecordRef r = ref;
  std::string k = key;
  PageItem origin;
  bool has_origin = false;
  Status s = ForgetPositionOnFault(fb, key_number, step(fb, key_number, r, k, origin, has_origin));
  if (s.ok() && has_origin) {
    const bool duplicates = fb.descriptors[key_number].allow_duplicates;
    if (CompareEntries(k, r, origin.Key(), origin.ref, duplicates) * direction <= 0) {
      s = ForgetPositionOnFault(fb, key_number, Status(kErrDamaged));
    }
  }
  if (s.ok()) {
    ref = r;
    key = std::move(k);
  }
  return s;
}

}  // namespace

Status StepNext(Fileblock& fb, int key_number, RecordRef& ref, std::string& key) {
  return Step(Next, 1, fb, key_number, ref, key);
}

Status StepPrevious(Fileblock& fb, int key_number, RecordRef& ref, std::string& key) {
  return Step(Previous, -1, fb, key_number, ref, key);
}

Status FindKey(Fileblock& fb, int key_number, RecordRef& ref, std::string_view key) {
  ref = 0;
  bool found = false;
  STORE_RETURN_IF_ERROR(FindPath(fb, key_number, key, 0, found));
  RecordRef r = 0;
  std::string k;
  if (found) {
    STORE_RETURN_IF_ERROR(ForgetPositionOnFault(fb, key_number, ItemAtPosition(fb, key_number, r, k)));
    ref = r;
    return Status::Ok();
  }
  // With duplicates (key, 0) sorts before every entry with that key: the first of them,
  // if any, is the next entry.
  if (!fb.descriptors[key_number].allow_duplicates) return Status(kErrNoSuchKey);
  k.assign(key);
  Status s = StepNext(fb, key_number, r, k);
  if (s.ok() && k == key) {
    ref = r;
    return Status::Ok();
  }
  if (s.ok() || s.code() == kErrNoNext) return Status(kErrNoSuchKey);
  return s;
}

Status SearchKey(Fileblock& fb, int key_number, RecordRef& ref, std::string& key) {
  ref = 0;
  bool found = false;
  STORE_RETURN_IF_ERROR(FindPath(fb, key_number, key, 0, found));
  RecordRef r = 0;
  std::string k = key;
  Status s = found ? ForgetPositionOnFault(fb, key_number, ItemAtPosition(fb, key_number, r, k))
                   : StepNext(fb, key_number, r, k);
  if (s.code() == kErrNoNext) return Status(kErrNoKeyAbove);
  STORE_RETURN_IF_ERROR(s);
  ref = r;
  key = std::move(k);
  return Status::Ok();
}

Status FindEntry(Fileblock& fb, int key_number, RecordRef& ref, std::string& key, int scan) {
  bool found = false;
  STORE_RETURN_IF_ERROR(FindPath(fb, key_number, key, ref, found));
  RecordRef r = ref;
  std::string k = key;
  Status s;
  if (found || scan < 0) {
    if (!found && fb.descriptors[key_number].depth == 0) return Status(kErrNoPrevious);
    s = ForgetPositionOnFault(fb, key_number, ItemAtPosition(fb, key_number, r, k));
  } else if (scan > 0) {
    s = StepNext(fb, key_number, r, k);
  } else {
    return Status(kErrEntryAbsent);
  }
  STORE_RETURN_IF_ERROR(s);
  ref = r;
  key = std::move(k);
  return Status::Ok();
}

}  // namespace store
