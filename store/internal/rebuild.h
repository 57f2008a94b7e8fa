// Rebuilding a fileblock from the records of its data file alone (FileblockRebuild).
//
// The rebuild of "data;index;save" moves the data file aside as the save file, creates
// a fresh fileblock, copies every live record of the save file into it in the old order
// (deleted slots dropped, records renumbered 1, 2, ...; a slot is deleted when the deleted
// chain holds it, deleted_slots.h, so a live record whose DeletedLink a damaged byte made
// other than 0 is kept, with its link 0, and counted), erases the save file and builds
// every index again through the caller's key builder. A record whose key would duplicate
// an entry of an index without duplicates is written to the message file and removed.
// The records are copied many per read and write; each index is built bottom-up from its
// sorted keys (rebuild.cpp says how the one-at-a-time build's results are kept). Memory:
// two blocks of records (1 MiB each) and the key sort, which holds at most
// kSortBudgetBytes (entry_sort.h) and writes sorted runs to a scratch file beyond it.
//
// Invariants kept at every instant, whatever fails or wherever the power goes:
//  (1) The save file or the data file holds every old record; the save file is erased
//      only after the copied records (and UpdateFlag 1) have reached the device.
//  (2) Until the rebuild has finished, FileblockOpen refuses the fileblock: the data file
//      is missing (kErrFileNotFound), or it is marked unclean (UpdateFlag 1,
//      kErrNotClosed): the new data file carries the mark from the moment it is made, and
//      a data file that is copied to the save file is marked before the copy. So a save
//      file beside a data file that was closed properly is never a rebuild's own: it is
//      older than the data, and the rebuild refuses to start (kErrStaleSaveFile) rather
//      than put its old records in their place.
//  (3) A record dropped as a duplicate reaches the message file on the device before it
//      is removed from the data file.
//  (4) Nothing is changed by a rebuild that refuses to start: the message file is a
//      link, the save file is stale, or the disk has too little room for the new files.
//  (5) Every rename that ends a step is made durable (the folder committed) before the
//      next step: the move to the save file, a copy taking the save name, and at the end
//      the new index taking its name with the save file erased, so that a rebuild that
//      reports success is complete on the device.
//
// The new files take the permission bits (as root also the owner) of the files they
// replace. A data or index file that is a symbolic link stays one: the file it points to
// is rewritten. Working files are made under names of their own (CreateUnique); the
// message file is never written through a link. Working files a stopped rebuild or load
// left (regular files of the working names only) are removed once the checks passed,
// and their room counts as free for the space check.
//
// Errors, besides those of the store operations used: kErrRebuildRecordLength record
// length above 65,535; kErrRecordTooShort, kErrTooManyIndexes, kErrBadKeyLength as
// FileblockCreate gives them (checked before any file is touched; kErrBadKeyLength also
// when indexes are asked for without a key builder); kErrNothingToRebuild neither data
// file nor save file; kErrStaleSaveFile a save file beside a data file closed properly;
// kErrShortWrite too little free space for the new files (rebuild_check.h);
// kErrNoRebuildMemory no memory for the record buffers or the key sort; kErrPosition no
// memory for the copy buffer (save file copied); kErrRebuildStopped stopped by the
// progress procedure; kErrMessageFileBase + n a failure writing the message file, n being
// the Linux error number behind it (kTextError* in errors.h; kErrMessageFileBase +
// kTextErrorLink the message file is a link).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "store/isam.h"
#include "store/errors.h"

namespace store {

// Called once per record read (key_number 0) and once per record per index; returns
// false to stop the rebuild (kErrRebuildStopped). It may make no store call.
using RebuildReport = std::function<bool(int key_number, int32_t count, int32_t written,
                                         std::span<const uint8_t> record)>;

// Tests only: the bytes of records read or written at once (1 MiB) and the memory of
// the key sort (kSortBudgetBytes), so that small fileblocks cross the boundaries of
// blocks and of sorted runs; 0 restores the default.
void SetRebuildBuffersForTesting(size_t block_bytes, uint64_t sort_bytes);

// summary, when given, receives what the copy found (isam.h, RebuildSummary). Without
// report_records, report is handed an empty record in the passes per index, which then
// read no record that nothing else needs.
Status RebuildFileblock(std::string_view name, int32_t record_length, int16_t index_count,
                        std::span<const KeyDefinition> definitions, const BuildKeyProc& build_key,
                        const RebuildReport& report, RebuildSummary* summary = nullptr,
                        bool report_records = true);

}  // namespace store
