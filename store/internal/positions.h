// Relative key positions: cheap, approximate conversions between an entry of an index
// and a place 0..scale on a caller's bar (a scroll bar). Each looks at the root page
// and at most one page below it (two page reads through the pool whatever the size of
// the index), and neither uses nor changes the index's position.
//
// Every subtree below the root counts as 48 sub-places. The results are estimates: the
// mapping need not be monotonic across the boundaries of root subtrees, and different
// places may give the same entry.
//
// Their error, on a tree the bulk paths built (rebuild, bulk load: the subtrees below the
// root hold the same number of entries to within a page's worth): an entry's estimated
// place lies within one root subtree's share of the scale, (scale + 1) / (root items + 1),
// plus two steps, of the entry's true place (of n entries, the one after r others stands
// at (r + 1) / (n + 1) of the scale), and the entry found at a place as near to it.
// Changes since the build (pages split, merged or shared) may add up to another share.
// A tree grown one entry at a time has subtrees that may differ by a factor of two or
// more, and no such bound.
//
// Errors: EstimatePosition kErrScaleZero scale 0, kErrEmptyEstimate empty index;
// EntryAtPosition kErrPosition scale 0 or pos > scale (before any page is read),
// kErrEmptyAtPosition empty index; both the file errors of page reads and kErrDamaged for
// a damaged page (an empty page below the root, a missing child). Preconditions: fb is
// open and 1 ≤ key_number ≤ index count (the public edge checks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/isam.h"
#include "store/errors.h"
#include "store/internal/fileblock.h"

namespace store {

Status EstimatePosition(Fileblock& fb, int key_number, std::string_view key, RecordRef ref,
                        uint16_t scale, uint16_t& pos);

// The entry near place pos; at the very start the empty key with RecordRef 0.
Status EntryAtPosition(Fileblock& fb, int key_number, uint16_t pos, uint16_t scale,
                       std::string& key, RecordRef& ref);

}  // namespace store
