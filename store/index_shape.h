// The shape of one index of an open fileblock, for tools and reports that show how the
// trees stand: entry count, pages in use and on the free chain, depth, and, when asked,
// pages and items per level.
//
// IndexMeasure sets IsamSuccess/IsamError as every public call does: kErrNotStarted store
// not started, kErrBadHandle not an open fileblock, kErrBadKeyNumber a keyNumber outside
// 1..index count; the file errors of page reads; kErrDamaged for a damaged tree (a page
// that cannot be decoded, a tree deeper than 8 levels, a page linked twice, leaves at
// different depths). The counts from the index header (entries, pages_in_use, pages_free)
// are filled whenever the handle and keyNumber are good, even when reading the pages
// fails; depth and levels only when it succeeds. Pages are read through the page pool, so
// changes not yet flushed are seen; the index's position is left alone.
#pragma once

#include <cstdint>
#include <vector>

#include "store/isam.h"

// One level of a tree, counted from the root.
struct IndexLevel {
  uint32_t pages = 0;
  uint64_t items = 0;
};

struct IndexShape {
  int32_t entries = 0;             // entries in the index
  uint32_t pages_in_use = 0;       // pages allocated and not on the free chain
  uint32_t pages_free = 0;         // pages on the free chain
  int depth = 0;                   // levels from the root to a leaf; 0 for an empty index
  std::vector<IndexLevel> levels;  // with withLevels: levels[0] is the root; else empty
};

// withLevels false: depth follows the left children down (one page per level);
// true: every page of the tree is read, level by level.
void IndexMeasure(Fileblock* handle, int keyNumber, IndexShape& shape, bool withLevels = false);
