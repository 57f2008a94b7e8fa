// Adding many records with their keys at once (archery-tool import): the same records
// and entries as RecordInsert and IndexInsert for each would give, at a fraction of the
// cost, because each index takes its new entries sorted and, where that pays, is built
// bottom-up in one pass instead of entry by entry.
//
//   BulkLoadBegin(handle);
//   for each record: BulkLoadRecord(handle, ref, record, keys);   // keys[k - 1]: index k
//   BulkLoadFinish(handle);
//
// BulkLoadRecord stores the record as RecordInsert would (a deleted slot first, else the
// next slot, so ref is what RecordInsert would give) and keeps its keys, each in the form
// its index stores it (the caller's transformations, ReverseSortKey, already applied).
// The records reach the data file in large writes; the indexes change only in
// BulkLoadFinish, which gives each index its new entries: an empty index is built from
// them, a filled one takes them one at a time or, when they are many beside its own, is
// built again from its entries and the new ones (the tree then differs in shape from one
// built entry by entry; it holds the same entries in the same order).
//
// Between Begin and Finish no other call may change the fileblock, and reads see the
// indexes as they were before the load (the new records' entries are not there yet) and
// may not read the new records. BulkLoadBegin while a load is under way, and
// BulkLoadFinish without one, do nothing; BulkLoadRecord without one begins one.
// FileblockFlush and FileblockClose finish a load that is under way first.
//
// Errors: as RecordInsert and IndexInsert give them; BulkLoadRecord refuses, changing
// nothing, a record shorter than the fileblock's record length (kErrRecordTooShort),
// fewer keys than indexes (kErrBadKeyNumber) and a key longer than its index's key length
// (kErrKeyTooLong); BulkLoadFinish reports kErrEntryPresent when an index without
// duplicates would get two entries with one key (the caller keeps them apart, as it would
// before IndexInsert). kErrNoRebuildMemory when memory for the keys cannot be had. Keys
// beyond what memory allows go to a scratch file beside the data file (its name with
// "~.SRT"), erased at the end.
//
// A failure outside Save mode fails the whole load: what it wrote stays, every later call
// of the load repeats the error, and the fileblock keeps UpdateFlag 1 through flush and
// close (which then report nothing more; the close commits the data file), so the next
// open refuses it (kErrNotClosed) and a rebuild recovers every record written. Records
// are stored in the order they were taken: those BulkLoadStatus counts stored are in the
// data file, whole, and the others are not (still waiting for their write, or in the
// write that failed), so a caller can tell exactly which of its records the rebuild will
// find. In Save mode every record goes in at once with its keys, each call journaled, and
// a record that fails part-way is taken out again.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "store/isam.h"

// firstKeyAtOnce: index 1 takes each record's key at once (as IndexInsert), before the
// record is stored; a key it refuses (kErrEntryPresent, the key is there already, in an
// index without duplicates) refuses the record, which then takes nothing and leaves the
// load going. The insertion is the test for the key, so a caller that must refuse taken
// keys needs no lookup of its own.
void BulkLoadBegin(Fileblock* handle, bool firstKeyAtOnce = false);
void BulkLoadRecord(Fileblock* handle, RecordRef& ref, std::span<const uint8_t> record,
                    std::span<const std::string_view> keys);
void BulkLoadFinish(Fileblock* handle);

// What the load under way, or the last one of the fileblock, has done; kept from its
// BulkLoadBegin (or first BulkLoadRecord) until the next load begins.
struct BulkLoadState {
  int32_t taken = 0;        // records BulkLoadRecord took (it succeeded)
  int32_t stored = 0;       // the first `stored` of them, in the order taken, are in the data file
  bool failed = false;      // the load failed
  std::string failedFile;   // the file the failure was on, as the store names it (for
                            // example "Arch~.SRT", the key sort's scratch file); empty
                            // when it was no file's (memory, a duplicate key)
};
void BulkLoadStatus(Fileblock* handle, BulkLoadState& state);
