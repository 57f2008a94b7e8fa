// Shared operation: the locks of a shared handle, catching up with the other stations,
// writing a change through before the write lock goes, and the repair after a writer
// that died (stations.h says what each step promises).
//
// Invariants:
//  (1) held is the lock the station file gives this handle: kWrite while write_holds > 0,
//      else kRead while read_holds > 0, else kNone.
//  (2) Nothing of the fileblock's files is read or written by a call on a shared handle
//      unless held is not kNone, and nothing is written unless it is kWrite.
//  (3) A new lock catches up (Catchup) before its holder reads anything; known is then
//      the station file's counters as this handle left them or found them.
//  (4) The writer mark is on the station file before the first change under a write
//      lock reaches a file, and is cleared only after the last one did.
#include "store/internal/stations.h"

#include "store/isam.h"
#include "store/internal/data_file.h"
#include "store/internal/engine.h"
#include "store/internal/fileblock_ops.h"
#include "store/internal/journal.h"
#include "store/internal/page_pool.h"
#include "store/internal/replay_check.h"
#include "store/internal/station_file.h"

int16_t Station = 0;

namespace store {
namespace {

bool g_networked = false;

File& StationOf(Fileblock& fb) { return *fb.shared->station.file; }

// Station number of the first shared handle open (0 when none).
void UpdateStationNumber() {
  Station = 0;
  for (Fileblock* open : OpenFileblocks()) {
    if (open->shared != nullptr && open->shared->number != 0 &&
        open->shared->station.is_open()) {
      Station = static_cast<int16_t>(open->shared->number);
      return;
    }
  }
}

uint32_t WriterMark(const Fileblock& fb) {
  return fb.shared->number != 0 ? fb.shared->number : kWriterWithoutNumber;
}

Status JournalHoldsRecords(Fileblock& fb, const FileblockName& names, bool& holds) {
  holds = false;
  if (!fb.journal.is_open()) {
    fb.journal.name = names.JournalFile();
    Status opened = Files().Open(fb.journal.name, false, fb.journal.file);
    if (opened.code() == kErrFileNotFound) return Status::Ok();
    STORE_RETURN_IF_ERROR(opened);
  }
  uint64_t size = 0;
  STORE_RETURN_IF_ERROR(fb.journal.file->Size(size));
  holds = size > 1;
  return Status::Ok();
}

// The files opened again by name after another station replaced them. A file missing then
// is a rebuild that did not finish (its data file moved aside, its index not yet in
// place): the fileblock is to be rebuilt (kErrNotClosed), not a fileblock without
// records, which a missing file's kErrFileNotFound would read as to a caller walking an
// index.
Status ReopenReplacedFiles(Fileblock& fb, const FileblockName& names) {
  Status status = ReopenFileblockFiles(fb, names);
  if (status.code() == kErrFileNotFound || status.code() == kErrPathNotFound) return Status(kErrNotClosed);
  return status;
}

// Every header again, every cached page dropped, every position gone.
Status ReloadAll(Fileblock& fb, uint8_t& update_flag) {
  DiscardPages(fb);
  STORE_RETURN_IF_ERROR(ReloadDataHeader(fb, update_flag));
  for (int k = 1; k <= fb.index_count; ++k) STORE_RETURN_IF_ERROR(ReloadIndexHeader(fb, k));
  return Status::Ok();
}

// Under the write lock, with counters read: the writer that set their mark died.
Status Repair(Fileblock& fb, StationCounters& counters) {
  SharedState& s = *fb.shared;
  const FileblockName names = ParseFileblockName(s.name);
  if (counters.generation != s.known.generation || s.files_lost) {
    s.files_lost = true;
    STORE_RETURN_IF_ERROR(ReopenReplacedFiles(fb, names));
    s.files_lost = false;
  }
  uint8_t update_flag = 0;
  STORE_RETURN_IF_ERROR(ReloadAll(fb, update_flag));
  bool journaled = false;
  STORE_RETURN_IF_ERROR(JournalHoldsRecords(fb, names, journaled));
  if (journaled) {
    // The dead writer's unit is undone whole, as the next open would undo it.
    STORE_RETURN_IF_ERROR(JournalReplay(fb, ReplayKeyCheck(fb)));
    STORE_RETURN_IF_ERROR(ReloadAll(fb, update_flag));
  }
  // A change outside Save mode cut short: the indexes may be half done. The mark stays,
  // so that every station refuses the fileblock until it is rebuilt.
  if (update_flag != 0) return Status(kErrNotClosed);
  counters.writer = 0;
  ++counters.generation;  // every station reads everything again
  STORE_RETURN_IF_ERROR(WriteCounters(StationOf(fb), counters));
  return Status::Ok();
}

// What this handle caches of the files, brought up to the counters (invariant 3).
Status Catchup(Fileblock& fb) {
  SharedState& s = *fb.shared;
  StationCounters counters;
  STORE_RETURN_IF_ERROR(ReadCounters(StationOf(fb), counters));
  if (counters.writer != 0) {
    if (fb.read_only) return Status(kErrNotClosed);
    if (s.held == HeldLock::kRead) {
      // The repair needs the write lock: the read lock becomes it and back again.
      STORE_RETURN_IF_ERROR(LockWaiting(StationOf(fb), kFileblockLockByte, LockKind::kExclusive,
                                        kWritePatienceMicros, kErrReadLockRefused));
      s.held = HeldLock::kWrite;
      StationCounters again;
      Status status = ReadCounters(StationOf(fb), again);
      if (status.ok() && again.writer != 0) status = Repair(fb, again);
      if (status.ok()) counters = again;
      (void)StationOf(fb).Lock(kFileblockLockByte, 1, LockKind::kShared);
      s.held = HeldLock::kRead;
      STORE_RETURN_IF_ERROR(status);
    } else {
      STORE_RETURN_IF_ERROR(Repair(fb, counters));
    }
  }
  if (counters.generation != s.known.generation || s.files_lost) {
    s.files_lost = true;
    STORE_RETURN_IF_ERROR(ReopenReplacedFiles(fb, ParseFileblockName(s.name)));
    s.files_lost = false;
  } else {
    if (counters.data != s.known.data) {
      uint8_t update_flag = 0;
      STORE_RETURN_IF_ERROR(ReloadDataHeader(fb, update_flag));
    }
    bool dropped = false;
    for (int k = 1; k <= fb.index_count; ++k) {
      if (counters.index[k - 1] == s.known.index[k - 1]) continue;
      if (!dropped) DiscardPages(fb);
      dropped = true;
      STORE_RETURN_IF_ERROR(ReloadIndexHeader(fb, k));
    }
  }
  s.known = counters;
  return Status::Ok();
}

// Before the write lock goes: the change on the files, the counters moved on (4).
Status FinishWrite(Fileblock& fb) {
  SharedState& s = *fb.shared;
  if (!s.writer_marked) return Status::Ok();
  Status status = Status::Ok();
  if (!fb.save_mode && fb.modified) status = FlushFileblock(fb);
  bool journaled = false;
  if (status.ok() && fb.save_mode && fb.journal.is_open()) {
    // A unit whose undo failed keeps its records for the replay: the mark stays with them.
    uint64_t size = 0;
    status = fb.journal.file->Size(size);
    journaled = status.ok() && size > 1;
  }
  if (status.ok() && !journaled && !fb.needs_rebuild) {
    StationCounters counters = s.known;
    counters.writer = 0;
    if (s.data_changed) ++counters.data;
    for (int k = 1; k <= fb.index_count; ++k) {
      if (s.index_changed[k - 1]) ++counters.index[k - 1];
    }
    status = WriteCounters(StationOf(fb), counters);
    if (status.ok()) s.known = counters;
  }
  s.writer_marked = false;
  s.data_changed = false;
  s.index_changed.fill(false);
  return status;
}

}  // namespace

bool StoreNetworked() { return g_networked; }
void SetStoreNetworked(bool networked) { g_networked = networked; }

Status BeginSharedOpen(Fileblock& fb, const FileblockName& names, bool read_only) {
  SharedState& s = *fb.shared;
  s.name = names.data + ";" + names.index + ";" + names.save;
  // No station file beside a fileblock that is not there.
  bool exists = false;
  STORE_RETURN_IF_ERROR(Files().Exists(names.DataFile(), exists));
  if (!exists) return Status(kErrFileNotFound);
  s.station.name = names.StationFile();
  STORE_RETURN_IF_ERROR(OpenStationFile(s.station.name, names.DataFile(), read_only, s.station.file));
  Status mode = StationOf(fb).Lock(kModeLockByte, 1, LockKind::kShared);
  if (mode.code() == kErrLockedElsewhere) return Status(kErrOtherMode);
  STORE_RETURN_IF_ERROR(mode);
  if (!read_only) STORE_RETURN_IF_ERROR(TakeStationNumber(StationOf(fb), s.number));
  const LockKind kind = read_only ? LockKind::kShared : LockKind::kExclusive;
  STORE_RETURN_IF_ERROR(LockWaiting(StationOf(fb), kFileblockLockByte, kind, kWritePatienceMicros,
                                    kErrLockedElsewhere));
  s.held = read_only ? HeldLock::kRead : HeldLock::kWrite;
  return Status::Ok();
}

Status EndSharedOpen(Fileblock& fb) {
  SharedState& s = *fb.shared;
  StationCounters counters;
  STORE_RETURN_IF_ERROR(ReadCounters(StationOf(fb), counters));
  if (counters.writer != 0) {
    // A writer died; the open replayed its journal, or found the data file unclean and
    // failed already. Every station reads everything again.
    if (fb.read_only) return Status(kErrNotClosed);
    counters.writer = 0;
    ++counters.generation;
    STORE_RETURN_IF_ERROR(WriteCounters(StationOf(fb), counters));
  }
  s.known = counters;
  STORE_RETURN_IF_ERROR(StationOf(fb).Unlock(kFileblockLockByte, 1));
  s.held = HeldLock::kNone;
  UpdateStationNumber();
  return Status::Ok();
}

Status CloseShared(Fileblock& fb) {
  SharedState& s = *fb.shared;
  Status status = Status::Ok();
  if (s.held == HeldLock::kWrite && s.station.is_open()) status = FinishWrite(fb);
  s.write_holds = s.read_holds = 0;
  s.caller_write = false;
  s.caller_read = 0;
  s.unit_depth = 0;
  s.bulk_write = false;
  s.held = HeldLock::kNone;
  if (s.station.is_open()) {
    Status closed = s.station.file->Close();
    if (status.ok()) status = closed;
  }
  s.station.file.reset();
  UpdateStationNumber();
  return status;
}

Status AcquireLock(Fileblock& fb, HeldLock kind, uint64_t patience_micros, int16_t busy_error) {
  SharedState& s = *fb.shared;
  if (!s.station.is_open()) return Status(kErrInvalidHandle);
  // A read-only handle cannot write: its changes fail on the files as they always do.
  if (kind == HeldLock::kWrite && fb.read_only) kind = HeldLock::kRead;
  if (kind == HeldLock::kRead && s.held != HeldLock::kNone) {
    ++s.read_holds;
    return Status::Ok();
  }
  if (kind == HeldLock::kWrite && s.held == HeldLock::kWrite) {
    ++s.write_holds;
    return Status::Ok();
  }
  const HeldLock before = s.held;
  const LockKind lock = kind == HeldLock::kWrite ? LockKind::kExclusive : LockKind::kShared;
  STORE_RETURN_IF_ERROR(LockWaiting(StationOf(fb), kFileblockLockByte, lock, patience_micros, busy_error));
  s.held = kind;
  Status status = Catchup(fb);
  if (!status.ok()) {
    if (before == HeldLock::kRead) {
      (void)StationOf(fb).Lock(kFileblockLockByte, 1, LockKind::kShared);
    } else {
      (void)StationOf(fb).Unlock(kFileblockLockByte, 1);
    }
    s.held = before;
    return status;
  }
  if (kind == HeldLock::kWrite) {
    ++s.write_holds;
  } else {
    ++s.read_holds;
  }
  return Status::Ok();
}

Status ReleaseLock(Fileblock& fb, HeldLock kind) {
  SharedState& s = *fb.shared;
  if (kind == HeldLock::kWrite && fb.read_only) kind = HeldLock::kRead;
  Status status = Status::Ok();
  if (kind == HeldLock::kWrite) {
    if (s.write_holds == 0) return status;
    if (--s.write_holds > 0 || s.held != HeldLock::kWrite) return status;
    status = FinishWrite(fb);
    if (s.read_holds > 0) {
      Status shared = StationOf(fb).Lock(kFileblockLockByte, 1, LockKind::kShared);
      s.held = HeldLock::kRead;
      if (status.ok()) status = shared;
    } else {
      Status released = StationOf(fb).Unlock(kFileblockLockByte, 1);
      s.held = HeldLock::kNone;
      if (status.ok()) status = released;
    }
    return status;
  }
  if (s.read_holds == 0) return status;
  if (--s.read_holds > 0 || s.write_holds > 0 || s.held != HeldLock::kRead) return status;
  status = StationOf(fb).Unlock(kFileblockLockByte, 1);
  s.held = HeldLock::kNone;
  return status;
}

Status EnterCall(Fileblock& fb, Access access, int descriptor, bool& took) {
  took = false;
  if (fb.shared == nullptr) return Status::Ok();
  SharedState& s = *fb.shared;
  const bool writes = access == Access::kWrite && !fb.read_only;
  if (writes ? s.held != HeldLock::kWrite : s.held == HeldLock::kNone) {
    STORE_RETURN_IF_ERROR(writes ? AcquireLock(fb, HeldLock::kWrite, kWritePatienceMicros, kErrLockedElsewhere)
                                 : AcquireLock(fb, HeldLock::kRead, kReadPatienceMicros, kErrRecordLocked));
    took = true;
  }
  if (s.files_lost) return Status(kErrFilesReplaced);
  if (!writes) return Status::Ok();
  if (!s.writer_marked) {
    Status marked = WriteWriterMark(StationOf(fb), WriterMark(fb));
    if (!marked.ok()) return marked;
    s.writer_marked = true;
  }
  if (descriptor == 0) {
    s.data_changed = true;
  } else if (descriptor > 0 && descriptor <= fb.index_count) {
    s.index_changed[descriptor - 1] = true;
  } else if (descriptor < 0) {
    s.data_changed = true;
    for (int k = 1; k <= fb.index_count; ++k) s.index_changed[k - 1] = true;
  }
  return Status::Ok();
}

Status LeaveCall(Fileblock& fb, Access access, bool took, Status result) {
  if (!took || fb.shared == nullptr) return result;
  Status released = ReleaseLock(fb, access == Access::kWrite ? HeldLock::kWrite : HeldLock::kRead);
  return result.ok() ? released : result;
}

bool ChangedElsewhere(Fileblock& fb, int key_number) {
  if (fb.shared == nullptr || !fb.shared->station.is_open()) return false;
  const SharedState& s = *fb.shared;
  StationCounters counters;
  if (!ReadCounters(*fb.shared->station.file, counters).ok()) return false;
  return counters.generation != s.known.generation ||
         counters.index[key_number - 1] != s.known.index[key_number - 1];
}

ReplacementLock::~ReplacementLock() { (void)End(); }

Status ReplacementLock::Begin(std::string_view name) {
  if (!StoreNetworked()) return Status::Ok();
  const FileblockName names = ParseFileblockName(name);
  data_file_ = names.DataFile();
  FileFacts facts;
  STORE_RETURN_IF_ERROR(Files().Facts(data_file_, facts));
  created_ = !facts.exists;
  STORE_RETURN_IF_ERROR(OpenStationFile(names.StationFile(), data_file_, false, file_));
  Status status = file_->Lock(kModeLockByte, 1, LockKind::kShared);
  if (status.code() == kErrLockedElsewhere) status = Status(kErrOtherMode);
  if (status.ok()) {
    status = LockWaiting(*file_, kFileblockLockByte, LockKind::kExclusive, kWritePatienceMicros,
                         kErrLockedElsewhere);
  }
  if (status.ok()) status = WriteWriterMark(*file_, kWriterWithoutNumber);
  if (!status.ok()) file_.reset();
  return status;
}

Status ReplacementLock::End() {
  if (file_ == nullptr) return Status::Ok();
  StationCounters counters;
  Status status = ReadCounters(*file_, counters);
  if (status.ok()) {
    // Whatever the create or rebuild left, every station opens the files anew and finds it.
    counters.writer = 0;
    ++counters.generation;
    status = WriteCounters(*file_, counters);
  }
  if (created_) {
    // Made before the data file was: it takes the new data file's access now.
    FileFacts facts;
    if (Files().Facts(data_file_, facts).ok()) (void)file_->TakeAccessOf(facts);
  }
  Status closed = file_->Close();
  file_.reset();
  return status.ok() ? closed : status;
}

Status ReplacementLock::Abandon() {
  if (file_ == nullptr) return Status::Ok();
  StationCounters counters;
  Status status = ReadCounters(*file_, counters);
  if (status.ok()) {
    counters.writer = 0;
    status = WriteCounters(*file_, counters);
  }
  Status closed = file_->Close();
  file_.reset();
  return status.ok() ? closed : status;
}

}  // namespace store
