// Loading many records and their keys into an open fileblock at once: the internal form
// of the public BulkLoad* calls (store/bulk_load.h, where the contract is stated).
//
// Outside Save mode the records are stored as RecordInsert would store them (a deleted
// slot first, else the next slot), the appended ones gathered into large writes, and each
// index's keys are collected in an entry sorter; at the finish each index takes its new
// entries in one of three ways (ChooseWay): an empty index is built bottom-up from them;
// a filled one takes them one at a time (in entry order, which keeps the pages it touches
// together), or, when they are half or more of what it will hold, is built again
// bottom-up from its entries and the new ones, on its own pages.
//
// In Save mode every record goes in at once as RecordInsert and its keys as IndexInsert,
// each journaled; a failure part-way through a record takes out what that record had put
// in, so a record is wholly in or not at all.
//
// Empty indexes are built side by side, their pages laid into whole index slots past the
// file's end that are written about 1 MiB at a time (SlotWindow, bulk_build.h): the same
// bytes as a write per page. The keys of every index are sorted side by side first
// (EntrySorter::SortSideBySide).
//
// Records refused at the finish (BulkRepeatedKey::kRefuse into an empty index 1) are
// found in index 1's sorted keys; every index then leaves their entries out and numbers
// the later records down, and the data file closes the gaps by moving the records after
// the first one down (a pass over them, only when there are such records).
//
// A failure outside Save mode fails the load: what it wrote stays, and the fileblock is
// marked as needing a rebuild (Fileblock::needs_rebuild), so that it stays unclean on disk.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "store/bulk_load.h"
#include "store/errors.h"
#include "store/internal/fileblock.h"
#include "store/isam.h"

namespace store {

enum class BulkWay {
  kBuild,   // the index is empty: built from the new entries
  kInsert,  // one at a time into the tree
  kMerge,   // the tree built again from its entries and the new ones
};

// The way for an index holding `existing` entries that takes `added` more.
BulkWay ChooseWay(uint64_t existing, uint64_t added);
// Tests only: the least share of new entries, in percent of the entries the index will
// hold, at which a filled index is built again rather than added to (0 restores it).
void SetMergeShareForTesting(int percent);
// Tests only: the slots of the window the empty indexes are built through (at least 8),
// -1 for none (every page written alone, each index built in turn), 0 restores it.
void SetSlotWindowForTesting(int slots);

// repeated and refused: BulkLoadBegin's (store/bulk_load.h).
Status BeginBulkLoad(Fileblock& fb, BulkRepeatedKey repeated, BulkRefusedProc refused);
// keys[k - 1] is index k's key in its stored form.
Status AddBulkRecord(Fileblock& fb, RecordRef& ref, std::span<const uint8_t> record,
                     std::span<const std::string_view> keys);
// Ends the load (also when it fails); nothing to do without one.
Status FinishBulkLoad(Fileblock& fb);

}  // namespace store
