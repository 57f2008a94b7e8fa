// The disk space a rebuild needs, so that a caller can tell the operator before a
// rebuild starts, and so that the rebuild itself refuses to start on a disk too full for
// it (10075, with nothing changed) instead of stopping half-way with a fileblock that
// cannot be opened until space is freed.
//
// A rebuild writes a new data file (at most as long as the old one: deleted slots are
// dropped) and a new index file (every page other than a root holds at least 31 entries,
// which bounds its pages), and, when the data file is a link or the save file lies
// elsewhere, a copy of the data file as the save file. needed is that, plus a margin of
// an eighth and 1 MiB, on the file system where it is tightest; free is what an
// ordinary user may still write there. The old files' space is not counted as free,
// though the rebuild gives some of it back as it goes.
//
// FileblockRebuildSpace sets IsamSuccess/IsamError as every public call does: 10455 the
// store is not started, 10410 neither data file nor save file, file errors of looking.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "store/isam.h"

struct RebuildSpace {
  uint64_t needed = 0;  // bytes, margin included
  uint64_t free = 0;    // bytes
  bool enough() const { return free >= needed; }
};

// Arguments as FileblockRebuild takes them.
void FileblockRebuildSpace(std::string_view name, int32_t recordLength, int16_t indexCount,
                           std::span<const KeyDefinition> definitions, RebuildSpace& space);
