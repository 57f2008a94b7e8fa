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
// next slot, so ref is what RecordInsert would give, unless a record before it is refused
// at the finish, below) and keeps its keys, each in the form its index stores it (the
// caller's transformations, ReverseSortKey, already applied).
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
// nothing, a record shorter than the fileblock's record length (kErrRecordTooShort), fewer keys than
// indexes (kErrBadKeyNumber) and a key longer than its index's key length (kErrKeyTooLong); BulkLoadFinish
// reports kErrEntryPresent when an index without duplicates would get two entries with one key
// (the caller keeps them apart, as it would before IndexInsert, or lets index 1 refuse
// them: BulkRepeatedKey). kErrNoRebuildMemory when memory for
// the keys cannot be had. Keys beyond what memory allows go to a scratch file beside the
// data file (its name with "~.SRT"), erased at the end.
//
// A failure outside Save mode fails the whole load: what it wrote stays, every later call
// of the load repeats the error, and the fileblock keeps UpdateFlag 1 through flush and
// close (which then report nothing more; the close commits the data file), so the next
// open refuses it (kErrNotClosed) and a rebuild recovers every record written. Records
// are stored in the order they were taken: those BulkLoadStatus counts stored are in the
// data file, whole, and the others are not (still waiting for their write, or in the
// write that failed), so a caller can tell exactly which of its records the rebuild
// will find. In Save mode every record goes in at once with its keys, each call
// journaled, and a record that fails part-way is taken out again.
//
// The finish sorts the keys of several indexes side by side on the threads the store may
// use (SetStoreThreads, isam.h); the files get the same bytes whatever their number.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "store/isam.h"

// How index 1 meets a key it has already, or an earlier record of the load brought, when
// it takes no duplicates:
enum class BulkRepeatedKey {
  // The load fails at its finish (kErrEntryPresent): the caller keeps such keys apart.
  kFail,
  // The record is refused and the load goes on: at the finish, found in index 1's sorted
  // keys as a rebuild finds them (of the records with one key the first taken keeps it,
  // every later one is refused, and so is one whose key the index holds already), its
  // record taken out again and the records after it moved down a slot each, so that the
  // data file holds what adding the others one at a time gives. Where the data file has
  // deleted slots (their reuse puts records out of the order taken) at once instead:
  // BulkLoadRecord gives kErrEntryPresent and stores nothing. A refused record is
  // reported to `refused`, which BulkLoadFinish (or the flush or close that finishes the
  // load) calls once for each, in the order taken, before the indexes are built: `taken`
  // is its number among the records the load took (0 the first), `record` its bytes. It
  // may make no store call. The caller needs no lookup of its own, nor memory for the
  // keys: the finish keeps 4 bytes per refused record.
  kRefuse,
};
using BulkRefusedProc = std::function<void(int32_t taken, std::span<const uint8_t> record)>;

void BulkLoadBegin(Fileblock* handle, BulkRepeatedKey repeated = BulkRepeatedKey::kFail,
                   BulkRefusedProc refused = {});
void BulkLoadRecord(Fileblock* handle, RecordRef& ref, std::span<const uint8_t> record,
                    std::span<const std::string_view> keys);
void BulkLoadFinish(Fileblock* handle);

// What the load under way, or the last one of the fileblock, has done; kept from its
// BulkLoadBegin (or first BulkLoadRecord) until the next load begins.
struct BulkLoadState {
  int32_t taken = 0;        // records BulkLoadRecord took (it succeeded)
  int32_t refused = 0;      // of them, refused at the finish for a repeated key of index 1
  int32_t stored = 0;       // the first `stored` of the others, in the order taken, are in
                            // the data file
  bool failed = false;      // the load failed
  std::string failedFile;   // the file the failure was on, as the store names it (for
                            // example "Arch~.SRT", the key sort's scratch file); empty
                            // when it was no file's (memory, a duplicate key)
};
void BulkLoadStatus(Fileblock* handle, BulkLoadState& state);
