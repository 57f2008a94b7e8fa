// The record store's public interface.
//
// A fileblock is a data file of fixed-length record slots (NAME.DAT) and, when it has
// indexes, one index file holding all of its B-trees (NAME.IX); in Save mode a journal
// (NAME.DIA) makes every change atomic. The caller keeps records and keys in step: adding
// a record does not add its keys.
//
// Every operation sets IsamSuccess and IsamError (0 after success, else an error number
// of store/errors.h); callers test them after each call and IsamErrorKind() says what to do
// with a failure. Callers only read them: code above the store hands a result on as a
// store::Status (IsamStatus()) and keeps one across later calls with KeptIsamResult. The store is single-threaded and not re-entrant: no call may be made
// from a callback the store is running, except where a callback's comment allows it.
//
// Lifetime: StartRecordStore before anything else, StopRecordStore at the end. A
// Fileblock* from FileblockOpen stays valid until FileblockClose (which sets it to null)
// or StopRecordStore. Fileblocks still open when the program exits, normally or by
// SIGTERM/SIGHUP, are closed as by FileblockClose.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/errors.h"

namespace store { struct Fileblock; }
using Fileblock = store::Fileblock;

// Number of a record slot; records count from 1, 0 names no record.
using RecordRef = int32_t;

// Builds the key of index keyNumber for a record (the caller's own key rule).
using BuildKeyProc = std::function<std::string(std::span<const uint8_t> record, int keyNumber)>;

// Per index: key length 1..30 and whether several entries may share a key.
struct KeyDefinition {
  uint8_t length = 0;
  bool allow_duplicates = false;
};

extern bool IsamSuccess;
extern int16_t IsamError;
// What to do with IsamError: none, expected, try again, undone, failure (store/errors.h).
store::ErrorKind IsamErrorKind();
// IsamError as a Status, for callers that hand the result on.
inline store::Status IsamStatus() { return store::Status(IsamError); }

// Keeps the result of the last call across the calls made while it lives, and puts it
// back when it ends: for a caller that reports a failed call through IsamSuccess and
// IsamError after calls of its own that only clean up (an unlock, a setting put back),
// or that run code which may call the store (a filter). The store alone writes the
// globals; a caller keeps a result with this, or holds a store::Status of its own.
class KeptIsamResult {
 public:
  KeptIsamResult();
  ~KeptIsamResult();
  KeptIsamResult(const KeptIsamResult&) = delete;
  KeptIsamResult& operator=(const KeptIsamResult&) = delete;

 private:
  bool success_;
  int16_t error_;
};

// --- Engine and fileblocks -------------------------------------------------------------

// Builds the page pool. heapToLeave: bytes to keep free (bit 30 set: at most 8 buffers).
// Returns the buffer counts (low 16 bits ordinary memory, high 16 bits always 0).
uint32_t StartRecordStore(uint8_t netKind, int32_t heapToLeave, int16_t useExpanded);
void StopRecordStore();

// The bulk paths (BulkLoadFinish, FileblockRebuild) may sort the keys of several indexes
// at once on up to `threads` threads of their own, for the time of the call; the files
// get the same bytes whatever the number. 1, the default, keeps all work on the caller's
// thread. Sets no IsamSuccess; any number is taken (clamped to 1..64).
void SetStoreThreads(int threads);

// name: "data[;index[;save]]", blanks removed. definitions holds indexCount entries (or more).
void FileblockCreate(std::string_view name, int32_t recordLength, int16_t indexCount,
                     std::span<const KeyDefinition> definitions);
// FileblockCreate that leaves a fileblock already there as it is: when its data file or
// its save file exists at the moment of the create (in a networked store: once the
// write lock is held, so that of two stations that both found no files and both chose
// to create them only the first does), nothing is made or changed and made is false.
void FileblockCreateNew(std::string_view name, int32_t recordLength, int16_t indexCount,
                        std::span<const KeyDefinition> definitions, bool& made);
// readOnly (allReadOnly implies it; it switches saveMode off) opens the files for reading
// alone and writes, creates and erases nothing, open to close: files a user may read but
// not write, or on read-only media, serve. A journal holding records (a change cut short
// in Save mode) refuses it with kErrJournalReadOnly, for only an open that may write can
// put the change in place; the empty journal a Save-mode session leaves is passed by and
// stays.
void FileblockOpen(Fileblock*& handle, std::string_view name, bool readOnly, bool allReadOnly,
                   bool saveMode, bool shared);
void FileblockClose(Fileblock*& handle);
void FileblockFlush(Fileblock* handle);

// Records are RecordLength bytes; spans must be at least that long. Their first 4 bytes
// (DeletedLink) must be 0 in every record added or rewritten.
void RecordInsert(Fileblock* handle, RecordRef& ref, std::span<const uint8_t> source);
void RecordRead(Fileblock* handle, RecordRef ref, std::span<uint8_t> dest);
void RecordRewrite(Fileblock* handle, RecordRef ref, std::span<const uint8_t> source);
void RecordRemove(Fileblock* handle, RecordRef ref);
int32_t RecordCount(Fileblock* handle);
int32_t DeletedRecordCount(Fileblock* handle);
// Bytes of one record slot (0, with kErrBadHandle, for a handle that is not open).
int32_t RecordLength(Fileblock* handle);
// The record slots on the data file's deleted chain, in its order: from the header's
// FirstFree along the DeletedLinks, each slot once, up to a link that is no deleted
// slot's. A record outside it is live whatever its DeletedLink says: a damaged byte
// there makes no deleted record, and the rebuild keeps it.
void DeletedChain(Fileblock* handle, std::vector<RecordRef>& slots);

bool FileExists(std::string_view name);
std::string WithExtension(std::string_view name, std::string_view extension);

// --- Indexes (keyNumber 1..index count) ------------------------------------------------

int32_t KeyCount(Fileblock* handle, int keyNumber);
void IndexInsert(Fileblock* handle, int keyNumber, RecordRef ref, std::string_view key);
void IndexRemove(Fileblock* handle, int keyNumber, RecordRef ref, std::string_view key);
void IndexFind(Fileblock* handle, int keyNumber, RecordRef& ref, std::string_view key);
void IndexSearch(Fileblock* handle, int keyNumber, RecordRef& ref, std::string& key);
void IndexFindEntry(Fileblock* handle, int keyNumber, RecordRef& ref, std::string& key, int scan);
bool IndexHasEntry(Fileblock* handle, int keyNumber, RecordRef ref, std::string_view key);
void IndexNext(Fileblock* handle, int keyNumber, RecordRef& ref, std::string& key);
void IndexPrevious(Fileblock* handle, int keyNumber, RecordRef& ref, std::string& key);
void IndexResetPosition(Fileblock* handle, int keyNumber);
void SetAutoReposition(Fileblock* handle, int keyNumber, bool on);
void GetAutoReposition(Fileblock* handle, int keyNumber, bool& on);

// Approximate place of an entry on a scale 0..scale, and an entry near a place; at most
// two page reads each, and the index's position is left alone.
void EstimateKeyPosition(Fileblock* handle, int keyNumber, uint16_t& pos, uint16_t scale,
                         std::string_view key, RecordRef ref);
void KeyAtPosition(Fileblock* handle, int keyNumber, uint16_t pos, uint16_t scale,
                   std::string& key, RecordRef& ref);

// --- Save-mode units ---------------------------------------------------------------------
//
// In Save mode every changing call is atomic on its own. SaveUnitBegin and SaveUnitEnd
// make the changing calls between them (RecordInsert, RecordRewrite, RecordRemove,
// IndexInsert, IndexRemove on that fileblock) one atomic unit instead: a failure of any
// of them, or a crash anywhere before SaveUnitEnd has returned, leaves the fileblock as
// it was before SaveUnitBegin. The calls report as usual; their changes reach the files
// when SaveUnitEnd(keep = true) returns with success, once for the whole unit. Records
// read inside the unit are as the unit's own calls left them.
//
// A call that fails inside a unit undoes the whole unit at once (it reports its "undone"
// error, kErrInsertUndone..kErrIndexRemoveUndone, or kErrUnitUndone for a rewrite); the
// unit's later changing calls are then refused with kErrUnitUndone until its SaveUnitEnd,
// which reports kErrUnitUndone too. Expected outcomes (kErrEntryPresent entry present,
// kErrNoEntryToRemove not found, kErrKeyTooLong key too long) change nothing and leave
// the unit going. SaveUnitEnd(keep = false) undoes the unit on purpose (success, or
// kErrReplayFailed when the undo fails and the journal waits for the next open). Units
// nest: only the outermost SaveUnitEnd writes; an inner one with keep = false undoes the
// whole unit.
//
// A rewrite is the one change whose old bytes the journal cannot hold: it is written
// last, after the unit's index changes are on the device, so that only a crash in the
// last commit of a unit can leave the rewritten record new under its old keys; the next
// open finds that (SetReplayKeyCheck) and finishes the change, putting the record's keys
// in place of the old ones, so that the unit stands as if it had ended. Only where that
// cannot be done does the open refuse the fileblock for a rebuild (kErrNotClosed).
//
// Inside a unit a slot the unit deleted is not reused by it: a RecordInsert after a
// RecordRemove of the same unit appends. FileblockClose of a fileblock with a unit open
// undoes the unit. Outside Save mode units do nothing: each call stands on its own.
void SaveUnitBegin(Fileblock* handle);
void SaveUnitEnd(Fileblock* handle, bool keep);
// True while a unit is open and its before-images fill a quarter of the page pool or
// 4 MiB of journal: a caller that makes long units ends this one and begins another. A
// unit whose journal would pass 16 MiB fails.
bool SaveUnitFull(Fileblock* handle);

// The key builder with which an open that replays a journal checks the entries the
// journal named against their records (the caller's own key rule, as for the rebuild;
// empty function: no check). A difference on a live record is a change cut off in its
// last commit, which the open finishes. Any other difference, or one that cannot be put
// right, makes the open fail with kErrNotClosed and marks the fileblock unclean until it
// is rebuilt (the verifier then names a change cut off in Save mode as the cause).
void SetReplayKeyCheck(BuildKeyProc proc);

// --- Rebuild ----------------------------------------------------------------------------

// Called during a rebuild: keyNumber 0 once per record read while copying (count = records
// read, written = records added), then keyNumber 1..n once per record per index
// (count = the RecordRef, written = entries added to that index). It returns true to go
// on; false stops the rebuild (kErrRebuildStopped). It must make no store call.
using RebuildProgressProc = std::function<bool(int keyNumber, int32_t count, int32_t written,
                                               std::span<const uint8_t> record)>;
void SetRebuildProgressProc(RebuildProgressProc proc);  // empty function: none
// A procedure that does not look at the record in the passes per index (one that shows
// progress and tests for a stop) may say so: those passes then hand it an empty record
// and do not read every record of the data file again for it, one read of the whole
// file per index fewer. The calls and their counts are the same.
enum class RebuildRecords { kGiven, kNotNeeded };
void SetRebuildProgressProc(RebuildProgressProc proc, RebuildRecords records);

// buildKey builds every index's key of every record during the copy; with more than one
// store thread (SetStoreThreads) it is called from those threads, for several indexes at
// once, so it must depend on its arguments alone. The progress procedure is called on
// the caller's thread only.
void FileblockRebuild(std::string_view name, int32_t recordLength, int16_t indexCount,
                      std::span<const KeyDefinition> definitions, const BuildKeyProc& buildKey);

// What a rebuild found among the old records besides live and deleted ones. A slot is
// deleted when the data file's deleted chain holds it; one outside the chain whose
// DeletedLink is not 0 is a live record with a damaged mark, which the rebuild keeps
// (with its DeletedLink set to 0) rather than drop unseen. In a data file not closed
// properly the slots deleted since its last close are on no chain of its header; those
// whose links still lead to a chain's end are taken as deleted, and counted.
struct RebuildSummary {
  int32_t keptDamagedMarks = 0;     // live records kept whose DeletedLink was not 0
  RecordRef firstKeptDamaged = 0;   // the first of them, by its number in the new file
  int32_t deletedSinceClose = 0;    // slots taken as deleted from links the header lost
  std::string failedFile;           // a failed rebuild's key sort scratch file, when the
                                    // failure was on it (it names no file of its own)
};
// FileblockRebuild that fills summary (also when it fails part-way: what it saw so far).
void FileblockRebuild(std::string_view name, int32_t recordLength, int16_t indexCount,
                      std::span<const KeyDefinition> definitions, const BuildKeyProc& buildKey,
                      RebuildSummary& summary);

// --- Shared operation ---------------------------------------------------------------------
//
// StartRecordStore with netKind 1 starts a networked store (NetworkInUse true): creates
// and rebuilds then hold the fileblock's write lock, so that stations wait for them. A
// fileblock opened with shared = true is shared with the other stations (programs on this
// machine or on others over a shared folder) through its station file NAME.LCK
// (store/internal/station_file.cpp has its layout). On any other fileblock every call
// below is accepted and has no effect.
//
// StoreLockAll takes the write lock of every shared fileblock (all or none), tried for up
// to 2 s, else kErrLockedElsewhere; StoreUnlockAll writes every change through and lets
// go. FileblockReadLock takes a read lock (tried for 40 ms, else kErrReadLockRefused; the
// caller tries again) and FileblockUnlock lets go of it. A call made without a lock takes
// the one it needs for itself (a change the write lock, up to 2 s, else
// kErrLockedElsewhere; a read a read lock, 40 ms, else kErrRecordLocked), as do a
// Save-mode unit and a bulk load from their begin to their end. Whatever a call reads
// under a lock is as the last finished change of any station left it.
// IndexChangedElsewhere: another station changed the index (or rebuilt the files) since
// this station last held a lock on the fileblock. Station: this station's number (1, 2,
// ..., the lowest free, while a shared fileblock is open; 0 otherwise). An open refused
// because a single-user program has the files gives kErrOtherMode. A station that dies
// mid-change is repaired by the next one to take a lock (internal/stations.h says how).

extern int16_t Station;
bool NetworkInUse();
bool FileblockShared(Fileblock* handle);
bool FileblockLocked(Fileblock* handle);
bool FileblockReadLocked(Fileblock* handle);
void FileblockReadLock(Fileblock* handle);
void FileblockUnlock(Fileblock* handle);
void StoreLockAll();
void StoreUnlockAll();
bool IndexChangedElsewhere(Fileblock* handle, int keyNumber);
