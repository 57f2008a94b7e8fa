// Opening, flushing and closing fileblocks, and the journal's life across them.
//
// A fileblock opened in Save mode keeps its journal (NAME.DIA) open for the life of the
// handle, creating it with one byte when it is missing. A journal holding records found
// at open means an operation was cut short: it is replayed before the fileblock is used.
// An open without Save mode replays such a journal and then erases it.
//
// Invariants:
//  (1) A failed open leaves nothing open, nothing in the open list, the caller's handle
//      unchanged, and erases only a journal it created itself.
//  (2) Nothing is written by an open that fails its checks of the headers (a replay
//      comes first, so that the checks see the headers it restored).
//  (3) Flush and close write UpdateFlag 0 only after every page and header of the
//      fileblock is written and committed.
//  (4) A replay at open is checked against the records (replay_check.h) before its
//      journal is emptied; a fileblock that fails the check is left unclean.
//  (5) A read-only open writes, erases and creates nothing, so that a user who may only
//      read the files, or files on read-only media, can be read. It refuses
//      (kErrJournalReadOnly) a journal holding records, which only an open that may write
//      can put in place, and passes an empty one (one byte) by.
#include <new>
#include <vector>

#include "store/internal/bulk_load.h"
#include "store/internal/data_file.h"
#include "store/internal/engine.h"
#include "store/internal/fileblock_name.h"
#include "store/internal/fileblock_ops.h"

#include "store/internal/bulk_load.h"
#include "store/internal/index_file.h"
#include "store/internal/journal.h"
#include "store/internal/page_pool.h"
#include "store/internal/replay_check.h"
#include "store/internal/save_unit.h"
#include "store/internal/stations.h"

namespace store {
namespace {

constexpr int64_t kPageSizeBase = 564;
constexpr int64_t kPageSizePerKeyByte = 62;

// Opens the journal as step one of an open: existed tells whether it was there before.
Status OpenJournal(Fileblock& fb, const std::string& name, const OpenOptions& options,
                   bool& existed, bool& created) {
  fb.journal.name = name;
  Status status = Files().Open(name, options.read_only, fb.journal.file);
  if (status.ok()) {
    existed = true;
    return status;
  }
  if (status.code() != kErrFileNotFound) return status;
  if (!options.save_mode) return Status::Ok();
  std::unique_ptr<File> fresh;
  STORE_RETURN_IF_ERROR(Files().Create(name, fresh));
  created = true;
  const uint8_t first = 0;  // not interpreted
  status = fresh->WriteAt(0, std::span(&first, 1));
  if (status.ok()) status = fresh->Commit();
  Status closed = fresh->Close();
  STORE_RETURN_IF_ERROR(status);
  STORE_RETURN_IF_ERROR(closed);
  return Files().Open(name, false, fb.journal.file);
}

Status ReadDataHeader(Fileblock& fb, uint8_t& update_flag) {
  std::array<uint8_t, kDataHeaderSize> bytes{};
  STORE_RETURN_IF_ERROR(fb.data.file->ReadAt(0, bytes));
  StoreDescriptor data;
  int32_t index_count = 0;
  update_flag = DecodeDataHeader(bytes, data, index_count);
  if (index_count > kMaxIndexes) return Status(kErrHeaderIndexCount);
  // The record length decides every slot position: a damaged one must not be trusted.
  int32_t length = static_cast<int32_t>(data.size);
  if (length < kMinRecordLength) return Status(kErrRecordTooShort);
  if (length > kMaxRecordLength) return Status(kErrRebuildRecordLength);
  fb.index_count = index_count;
  fb.descriptors.assign(static_cast<size_t>(index_count) + 1, StoreDescriptor{});
  fb.descriptors[0].first_free = data.first_free;
  fb.descriptors[0].free_count = data.free_count;
  fb.descriptors[0].slots_used = data.slots_used;
  fb.descriptors[0].size = data.size;
  return Status::Ok();
}

Status ReadIndexHeaders(Fileblock& fb) {
  fb.slot_size = 0;
  fb.slot_count = 0;
  for (int k = 1; k <= fb.index_count; ++k) {
    StoreDescriptor& index = fb.index_descriptor(k);
    std::array<uint8_t, kIndexHeaderSize> bytes{};
    if (!fb.index.file->ReadAt(fb.slot_size, bytes).ok()) return Status(kErrDamaged);
    DecodeIndexHeader(bytes, index);
    int64_t rest = static_cast<int64_t>(index.size) - kPageSizeBase;
    if (rest % kPageSizePerKeyByte != 0) return Status(kErrPageSizeInexact);
    int64_t key_length = rest / kPageSizePerKeyByte;
    if (key_length < 1 || key_length > kMaxKeyLength) return Status(kErrKeyLengthRange);
    index.key_length = static_cast<uint8_t>(key_length);
    index.key_offset = fb.slot_size;
    index.depth = 0;
    index.position_valid = false;
    index.header_changed = false;
    index.last_allocation_reused = false;
    index.auto_reposition = true;
    fb.slot_size += index.size;
    if (index.slots_used > fb.slot_count) fb.slot_count = index.slots_used;
  }
  return Status::Ok();
}

// Steps 3 to 7 of an open: the files and headers, checked before anything is trusted.
Status OpenFiles(Fileblock& fb, const FileblockName& names, bool read_only, bool accept_unclean) {
  fb.data.name = names.DataFile();
  STORE_RETURN_IF_ERROR(Files().Open(fb.data.name, read_only, fb.data.file));
  uint8_t update_flag = 0;
  STORE_RETURN_IF_ERROR(ReadDataHeader(fb, update_flag));
  if (fb.index_count > 0) {
    fb.index.name = names.IndexFile();
    Status status = Files().Open(fb.index.name, read_only, fb.index.file);
    if (status.code() == kErrTooManyOpenFiles || status.code() == kErrNotReady) return status;
    if (!status.ok()) return Status(kErrDamaged);
    STORE_RETURN_IF_ERROR(ReadIndexHeaders(fb));
  }
  if (update_flag != 0 && !accept_unclean) return Status(kErrNotClosed);
  return Status::Ok();
}

// A header claiming slots its file lacks is damaged: the next record or page would be
// written far past the end of the file, growing it to any size. Checked once the
// headers are final (after a replay). A data file's cut-short last record is tolerated:
// it reads as kErrShortRead and the others stay readable.
Status CheckSlotsInFiles(Fileblock& fb) {
  uint64_t size = 0;
  STORE_RETURN_IF_ERROR(fb.data.file->Size(size));
  const StoreDescriptor& data = fb.data_descriptor();
  if (size < static_cast<uint64_t>(data.slots_used) * data.size) return Status(kErrDamaged);
  if (!fb.index.is_open()) return Status::Ok();
  STORE_RETURN_IF_ERROR(fb.index.file->Size(size));
  const uint64_t slots = static_cast<uint64_t>(fb.slot_count) + 1;  // slot 0 holds the headers
  return size < slots * fb.slot_size ? Status(kErrDamaged) : Status::Ok();
}

// Closes every file of fb that is open; the first error.
Status CloseFiles(Fileblock& fb) {
  Status first;
  for (OpenFile* f : {&fb.journal, &fb.index, &fb.data}) {
    if (!f->is_open()) continue;
    Status status = f->file->Close();
    f->file.reset();
    if (first.ok() && !status.ok()) first = status;
  }
  return first;
}

// Writes every change of a fileblock outside Save mode, then UpdateFlag 0 (invariant 3).
Status WriteBack(Fileblock& fb, bool release_pages) {
  STORE_RETURN_IF_ERROR(FlushPages(fb, release_pages));
  for (int k = 1; k <= fb.index_count; ++k) {
    if (fb.index_descriptor(k).header_changed) STORE_RETURN_IF_ERROR(WriteIndexHeader(fb, k));
  }
  // An unmodified fileblock has UpdateFlag 0 on the device already: nothing to commit.
  if (!fb.modified) return WriteDataHeader(fb);
  if (fb.index.is_open()) STORE_RETURN_IF_ERROR(fb.index.file->Commit());
  STORE_RETURN_IF_ERROR(fb.data.file->Commit());
  STORE_RETURN_IF_ERROR(WriteDataHeader(fb));
  return fb.data.file->Commit();
}

Status OpenFileblockInto(std::unique_ptr<Fileblock>& owned, const FileblockName& names,
                         const OpenOptions& options, bool& journal_created, Fileblock*& listed) {
  Fileblock& fb = *owned;
  bool journal_existed = false;
  // Shared: the station file and the write lock first, so that no other station
  // changes the files while this one reads them (or replays a dead writer's journal).
  if (options.shared) {
    fb.shared = std::make_unique<SharedState>();
    STORE_RETURN_IF_ERROR(BeginSharedOpen(fb, names, options.read_only));
  }
  STORE_RETURN_IF_ERROR(
      OpenJournal(fb, names.JournalFile(), options, journal_existed, journal_created));
  STORE_RETURN_IF_ERROR(OpenFiles(fb, names, options.read_only, options.accept_unclean));
  fb.modified = false;
  fb.read_only = options.read_only;
  fb.save_mode = options.save_mode;
  listed = owned.get();
  STORE_RETURN_IF_ERROR(AdoptOpenFileblock(std::move(owned)));
  if (journal_existed) {
    uint64_t size = 0;
    STORE_RETURN_IF_ERROR(fb.journal.file->Size(size));
    // Invariant 5: only a journal holding records refuses a read-only open; the one
    // byte every Save-mode session leaves holds nothing to put in place.
    if (size > 1) {
      if (options.read_only) return Status(kErrJournalReadOnly);
      STORE_RETURN_IF_ERROR(JournalReplay(fb, ReplayKeyCheck(fb)));
    }
  }
  STORE_RETURN_IF_ERROR(CheckSlotsInFiles(fb));
  if (options.shared) {
    // The journal is every station's: it stays, and stays open for a dead writer's replay.
    if (options.read_only && fb.journal.is_open()) {
      (void)fb.journal.file->Close();
      fb.journal.file.reset();
    }
    return EndSharedOpen(fb);
  }
  if (!options.save_mode && fb.journal.is_open()) {
    Status closed = fb.journal.file->Close();
    fb.journal.file.reset();
    STORE_RETURN_IF_ERROR(closed);
    if (journal_existed && !options.read_only) STORE_RETURN_IF_ERROR(Files().Erase(fb.journal.name));
  }
  return Status::Ok();
}

}  // namespace

Status ReloadDataHeader(Fileblock& fb, uint8_t& update_flag) {
  std::array<uint8_t, kDataHeaderSize> bytes{};
  STORE_RETURN_IF_ERROR(fb.data.file->ReadAt(0, bytes));
  StoreDescriptor data;
  int32_t index_count = 0;
  update_flag = DecodeDataHeader(bytes, data, index_count);
  if (index_count != fb.index_count || data.size != fb.data_descriptor().size) {
    return Status(kErrDamaged);
  }
  StoreDescriptor& d = fb.data_descriptor();
  d.first_free = data.first_free;
  d.free_count = data.free_count;
  d.slots_used = data.slots_used;
  d.header_changed = false;
  d.last_allocation_reused = false;
  return Status::Ok();
}

Status ReloadIndexHeader(Fileblock& fb, int key_number) {
  StoreDescriptor& index = fb.index_descriptor(key_number);
  std::array<uint8_t, kIndexHeaderSize> bytes{};
  STORE_RETURN_IF_ERROR(fb.index.file->ReadAt(index.key_offset, bytes));
  const uint32_t size = index.size;
  DecodeIndexHeader(bytes, index);
  if (index.size != size) return Status(kErrDamaged);
  index.depth = 0;
  index.position_valid = false;
  index.header_changed = false;
  index.last_allocation_reused = false;
  if (index.slots_used > fb.slot_count) fb.slot_count = index.slots_used;
  return Status::Ok();
}

Status ReopenFileblockFiles(Fileblock& fb, const FileblockName& names) {
  std::vector<bool> auto_reposition;
  for (const StoreDescriptor& d : fb.descriptors) auto_reposition.push_back(d.auto_reposition);
  DiscardPages(fb);
  for (OpenFile* f : {&fb.index, &fb.data}) {
    if (f->is_open()) (void)f->file->Close();
    f->file.reset();
  }
  const int index_count = fb.index_count;
  Status status = OpenFiles(fb, names, fb.read_only, false);
  if (status.ok() && fb.index_count != index_count) status = Status(kErrDamaged);
  if (status.ok()) status = CheckSlotsInFiles(fb);
  // The journal went with the files replaced (a create or a rebuild erases it): a
  // Save-mode handle journals again in the one under the name, where the other stations
  // and the next open look for a dead writer's unit; another handle takes it up by name
  // when it looks.
  if (fb.journal.is_open()) (void)fb.journal.file->Close();
  fb.journal.file.reset();
  if (status.ok() && fb.save_mode) {
    OpenOptions journal_options;
    journal_options.save_mode = true;
    bool existed = false;
    bool created = false;
    status = OpenJournal(fb, names.JournalFile(), journal_options, existed, created);
  }
  if (!status.ok()) {
    for (OpenFile* f : {&fb.journal, &fb.index, &fb.data}) f->file.reset();
    return status;
  }
  for (size_t i = 0; i < fb.descriptors.size() && i < auto_reposition.size(); ++i) {
    fb.descriptors[i].auto_reposition = auto_reposition[i];
  }
  fb.modified = false;
  return Status::Ok();
}

Status OpenFileblock(std::string_view name, const OpenOptions& requested, Fileblock*& out) {
  OpenOptions options = requested;
  if (options.all_read_only) options.read_only = true;
  if (options.read_only) options.save_mode = false;

  const FileblockName names = ParseFileblockName(name);
  std::unique_ptr<Fileblock> owned;
  try {
    owned = std::make_unique<Fileblock>();
  } catch (const std::bad_alloc&) {
    return Status(kErrNoOpenMemory);
  }
  bool journal_created = false;
  Fileblock* listed = nullptr;
  Status status;
  try {
    status = OpenFileblockInto(owned, names, options, journal_created, listed);
  } catch (const std::bad_alloc&) {
    status = Status(kErrNoDescriptorMemory);
  }
  if (status.ok()) {
    listed->mark = kValidityMark;
    out = listed;
    return status;
  }
  // Invariant 1: undo this open.
  if (listed != nullptr) {
    std::unique_ptr<Fileblock> back = ReleaseOpenFileblock(listed);
    if (back != nullptr) owned = std::move(back);
  }
  if (owned != nullptr) {
    DiscardPages(*owned);
    // Closing the station file ends the locks the open took; nothing was changed.
    if (owned->shared != nullptr) owned->shared->station.file.reset();
    (void)CloseFiles(*owned);
  }
  if (journal_created) (void)Files().Erase(names.JournalFile());
  return status;
}

Status FlushFileblock(Fileblock& fb) {
  STORE_RETURN_IF_ERROR(FinishBulkLoad(fb));
  // A failed bulk load left records without their entries: nothing may look clean.
  if (fb.needs_rebuild) return Status::Ok();
  if (!fb.modified || fb.save_mode) return Status::Ok();
  STORE_RETURN_IF_ERROR(WriteBack(fb, false));
  fb.modified = false;
  return Status::Ok();
}

Status CloseFileblock(Fileblock*& handle) {
  Fileblock& fb = *handle;
  // A load under way is finished first; when that fails the fileblock closes unclean.
  const Status loaded = FinishBulkLoad(fb);
  // Shared: every change was written when its write lock went, and nothing may be written
  // without it; a lock still held is finished and let go by CloseShared.
  if (!fb.save_mode && !fb.read_only && !fb.needs_rebuild && fb.shared == nullptr) {
    STORE_RETURN_IF_ERROR(WriteBack(fb, true));
  }
  // The records a failed load stored are what its rebuild recovers: on the device they go.
  if (fb.needs_rebuild && !fb.read_only) (void)fb.data.file->Commit();
  // A unit not ended is not done. Should its undo fail, the journal keeps it for the
  // replay of the next open.
  const Status abandoned = AbandonUnitAtClose(fb);
  const Status shared = fb.shared != nullptr ? CloseShared(fb) : Status::Ok();
  DiscardPages(fb);
  Status closed = CloseFiles(fb);
  fb.mark = 0;
  std::unique_ptr<Fileblock> released = ReleaseOpenFileblock(&fb);
  handle = nullptr;
  if (!loaded.ok()) return loaded;
  if (!closed.ok()) return Status(kErrCloseFailed);
  if (!abandoned.ok()) return abandoned;
  return shared;
}

}  // namespace store
