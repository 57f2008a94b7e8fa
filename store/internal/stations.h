// Shared operation: several stations (programs, on one machine or on several over a
// shared folder) working on one fileblock, each with a handle opened shared.
//
// Locks. A shared handle holds the fileblock lock of the station file (station_file.h)
// shared while it reads and exclusive while it writes. The caller takes them for a
// stretch of calls (StoreLockAll: the write lock; FileblockReadLock: a read lock; a
// Save-mode unit and a bulk load: the write lock to their end); a call made without one
// takes the lock it needs for itself and lets go at its end. A call that cannot have its
// lock within the patience gives an error of kind try again: kErrLockedElsewhere the
// write lock (another station writes or reads), kErrReadLockRefused the caller's read
// lock, kErrRecordLocked a call's own read lock (a record or page another station is
// changing), kErrOtherMode the mode or a station number at open.
//
// Coherence. Taking a lock first reads the station file's counters. When the files were
// replaced (a create or rebuild), the handle opens them again; when the data file or an
// index changed, it reads their headers again and drops its cached pages. So nothing it
// reads under a lock is older than the last change another station finished.
//
// Writing. Every change is on the files before the write lock goes: in Save mode each
// call or unit writes through as it always does; outside it the release writes every
// changed page and header, commits the files and marks the data file clean again
// (UpdateFlag 0), as a flush does. Then the counters of what changed move on.
//
// A writer that dies. Before its first change under the write lock a station sets the
// writer mark; the release clears it. A station that takes a lock and finds the mark set
// knows the writer died mid-change and repairs before anything else, under the write
// lock: a journal holding records (Save mode) is replayed, which undoes the unfinished
// change or unit whole, and the mark is cleared; without a journal to replay the data
// file's UpdateFlag tells: 0, the change had finished its writes (the mark is cleared);
// 1, a change outside Save mode was cut short, and the fileblock stays refused with
// kErrNotClosed at every station until it is rebuilt. Either way every station then opens
// the files again (the generation moves on).
#pragma once

#include <cstdint>
#include <string_view>

#include "store/errors.h"
#include "store/internal/fileblock.h"
#include "store/internal/fileblock_name.h"

namespace store {

enum class Access { kRead, kWrite };

// The store was started with a network kind other than 0: creates and rebuilds take the
// fileblock's write lock, and NetworkInUse is true.
bool StoreNetworked();
void SetStoreNetworked(bool networked);

// The first steps of a shared open, before the files are read: the station file, the mode
// (kErrOtherMode while a single-user program holds it), a station number (writable
// handles) and the write lock (the read lock on a read-only handle), all in fb.shared.
Status BeginSharedOpen(Fileblock& fb, const FileblockName& names, bool read_only);
// The last step of a successful shared open: the counters known, a dead writer's mark
// cleared (its journal was replayed by the open), the lock let go.
Status EndSharedOpen(Fileblock& fb);
// At close (and after a failed open): a write lock still held is finished and released,
// then the station file is closed, which ends every lock of the handle.
Status CloseShared(Fileblock& fb);

// Takes (another hold of) the lock; a new lock first catches up with the others.
Status AcquireLock(Fileblock& fb, HeldLock kind, uint64_t patience_micros, int16_t busy_error);
// Gives up one hold; the last hold of the write lock finishes the writes first.
Status ReleaseLock(Fileblock& fb, HeldLock kind);

// The frame of a public call on fb (a no-op for a handle not opened shared): the lock
// the access needs when the caller holds none (took := true), and for a change the
// writer mark and what it changes (descriptor 0 the data file, k index k, -1 all).
Status EnterCall(Fileblock& fb, Access access, int descriptor, bool& took);
// Lets go of what EnterCall took; result, or the release's error when result was ok.
Status LeaveCall(Fileblock& fb, Access access, bool took, Status result);

// Index key_number (or the files) changed at another station since this handle last
// took a lock. Reads the counters without a lock: at worst a change is seen early.
bool ChangedElsewhere(Fileblock& fb, int key_number);

// The write lock of a fileblock by name, for a create or a rebuild in a networked store
// (nothing otherwise): held from Begin to End, which moves the generation on so that
// every station opens the new files.
class ReplacementLock {
 public:
  ReplacementLock() = default;
  ~ReplacementLock();
  ReplacementLock(const ReplacementLock&) = delete;
  ReplacementLock& operator=(const ReplacementLock&) = delete;
  Status Begin(std::string_view name);
  Status End();
  // Lets go with nothing replaced: the writer mark cleared, the generation as it was.
  Status Abandon();

 private:
  std::unique_ptr<File> file_;
  std::string data_file_;
  bool created_ = false;
};

}  // namespace store
