// The key operations on the B-tree indexes of a fileblock, behind the public Index* calls.
//
// Each index is a B-tree of entries (key, RecordRef) in the pages of the index file,
// reached through the page pool. Every page but the root holds 31..62 items, the root
// 1..62; all leaves are at one depth. Each index keeps a position between calls: a path
// of up to 8 (page, item index) steps from the root (StoreDescriptor::path/depth).
//
// Preconditions: the pool is started, fb is open and 1 ≤ key_number ≤ index count (the
// public edge checks all three). Keys are at most 30 bytes (the edge cuts longer ones).
//
// Errors: the not-found family (kErrNoSuchKey..kErrEntryAbsent) and
// kErrKeyTooLong/kErrEntryPresent as the public calls give them; file errors of page
// access; kErrDamaged for a damaged page met on the way (an item count above 62, a key
// length byte above the index's, a link outside the index's pages, a tree deeper than 8
// levels). In Save mode InsertEntry/RemoveEntry report a failure undone by the journal as
// kErrIndexInsertUndone/kErrIndexRemoveUndone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/isam.h"
#include "store/errors.h"
#include "store/internal/check.h"
#include "store/internal/fileblock.h"
#include "store/internal/index_file.h"

namespace store {

// The item counts the tree's invariant allows: 1..62 in the root, 31..62 below it.
inline bool CountFits(const IndexPage& page, bool root) {
  return page.count >= (root ? 1 : kHalfPage) && page.count <= kPageCapacity;
}

// Binary search of one page for (key, ref) in entry order. Returns true when item k
// equals it; otherwise r items sort before it (the search goes on in child r).
bool SearchPage(const IndexPage& page, std::string_view key, RecordRef ref,
                bool allow_duplicates, int& k, int& r);

Status InsertEntry(Fileblock& fb, int key_number, RecordRef ref, std::string_view key);
Status RemoveEntry(Fileblock& fb, int key_number, RecordRef ref, std::string_view key);

// The frame of both: the first-change step and the Save-mode operation around `change`,
// which changes the tree, journals what it touches and sets done when it added or
// removed an entry; then the entry count moves by delta. In Save mode every changed page
// and header is then written through and the index file committed before the journal is
// emptied, or replayed when anything failed (giving undone_error).
Status ChangeIndex(Fileblock& fb, int key_number, int delta, int16_t undone_error,
                   const std::function<Status(bool& done)>& change);

// Sets the position to the entry (key, ref) when present (found := true), else to the
// last entry before it, or depth 0 when none is.
Status FindPath(Fileblock& fb, int key_number, std::string_view key, RecordRef ref, bool& found);

// The entry after / before the position; kErrNoNext / kErrNoPrevious at the end (depth 0
// then), and kErrNextInvalid / kErrPreviousInvalid when the position is not valid and
// AutoReposition is off. With the position not valid, (ref, key) name the entry to
// re-find it from.
Status StepNext(Fileblock& fb, int key_number, RecordRef& ref, std::string& key);
Status StepPrevious(Fileblock& fb, int key_number, RecordRef& ref, std::string& key);

Status FindKey(Fileblock& fb, int key_number, RecordRef& ref, std::string_view key);
Status SearchKey(Fileblock& fb, int key_number, RecordRef& ref, std::string& key);
Status FindEntry(Fileblock& fb, int key_number, RecordRef& ref, std::string& key, int scan);
// Looks the entry up without using or changing the position.
Status HasEntry(Fileblock& fb, int key_number, RecordRef ref, std::string_view key, bool& present);

}  // namespace store
