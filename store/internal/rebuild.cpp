// The rebuild of a fileblock (contract and invariants in rebuild.h).
//
// Its steps, and the state a stop after each leaves (what the next open and the next
// rebuild then do):
//   check     nothing changed yet             open: as before
//   move      data file → save file           open: 9903 (or 10010); rebuild: from save
//   create    fresh fileblock, UpdateFlag 1, working index
//                                             open: 10010; rebuild: from save
//   copy      live records → new data file    ditto
//   secure    copied records durable, save file erased
//                                             open: 10010; rebuild: from the new data file
//   index     keys of every record            ditto
//   finish    flushed, closed, index renamed  open: succeeds
#include "store/internal/rebuild.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "store/internal/api_edge.h"
#include "store/internal/btree.h"
#include "store/internal/data_file.h"
#include "store/internal/duplicate_report.h"
#include "store/internal/engine.h"
#include "store/file_services.h"
#include "store/internal/fileblock.h"
#include "store/internal/fileblock_ops.h"
#include "store/internal/page_pool.h"
#include "store/internal/rebuild_files.h"
#include "store/internal/replay_check.h"
#include "store/rebuild_check.h"

namespace store {
namespace {

bool Live(std::span<const uint8_t> record) {
  return record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0;
}

Status CheckDefinitions(int32_t record_length, int16_t index_count,
                        std::span<const KeyDefinition> definitions, const BuildKeyProc& build_key) {
  if (record_length > kMaxRecordLength) return Status(kErrRebuildRecordLength);
  // The checks FileblockCreate would make, made before the data file is moved aside.
  if (record_length < kMinRecordLength) return Status(kErrRecordTooShort);
  const uint16_t count = static_cast<uint16_t>(index_count);
  if (count > kMaxIndexes) return Status(kErrTooManyIndexes);
  if (definitions.size() < count || (count > 0 && !build_key)) return Status(kErrBadKeyLength);
  for (uint16_t i = 0; i < count; ++i) {
    if (definitions[i].length < 1 || definitions[i].length > kMaxKeyLength) {
      return Status(kErrBadKeyLength);
    }
  }
  return Status::Ok();
}

class Rebuild {
 public:
  Rebuild(std::string_view name, int32_t record_length, int16_t index_count,
          std::span<const KeyDefinition> definitions, const BuildKeyProc& build_key,
          const RebuildReport& report)
      : files_(RebuildFileNames(name)),
        record_length_(record_length),
        index_count_(index_count),
        definitions_(definitions),
        build_key_(build_key),
        report_(report),
        duplicates_(files_.message) {}

  Status Run() {
    STORE_RETURN_IF_ERROR(LearnFacts(files_));
    RebuildSpace space;
    STORE_RETURN_IF_ERROR(
        CheckBeforeRebuild(files_, record_length_, index_count_, definitions_, space));
    STORE_RETURN_IF_ERROR(MoveDataToSave(files_));
    Status status = Body();
    if (!status.ok()) Abandon();
    return status;
  }

 private:
  Status Body() {
    STORE_RETURN_IF_ERROR(CreateNew());
    STORE_RETURN_IF_ERROR(AllocateBuffers());
    STORE_RETURN_IF_ERROR(CopyRecords());
    STORE_RETURN_IF_ERROR(Secure());
    // Counted once: records dropped as duplicates leave deleted slots behind them.
    const StoreDescriptor& data = fb_->data_descriptor();
    const int32_t records = static_cast<int32_t>(data.slots_used - data.free_count);
    for (int key_number = 1; key_number <= index_count_; ++key_number) {
      STORE_RETURN_IF_ERROR(BuildIndex(key_number, records));
    }
    return Finish();
  }

  bool WorkingIndex() const { return index_count_ > 0 && !files_.index_in_place(); }

  Status CreateNew() {
    // The new files keep who may read them: the data file takes the old one's
    // permission bits (it lies under the save name now), the index file the old index
    // file's; where there was none, and for the message file, the data file's, as they
    // hold the same people's names and addresses.
    STORE_RETURN_IF_ERROR(Files().Facts(files_.save, data_access_));
    data_access_.link = false;
    index_access_ = files_.index_facts.exists && !files_.index_facts.link ? files_.index_facts
                                                                          : data_access_;
    duplicates_.SetAccess(files_.message_facts.exists ? files_.message_facts : data_access_);

    CreateOptions options;
    options.unclean = true;  // invariant 2, from the first byte on
    options.data_access = &data_access_;
    options.index_access = &index_access_;
    std::unique_ptr<File> work;
    std::string index_part = files_.index_part;
    if (WorkingIndex()) {
      // The old index file goes now; the new one takes its name when it is complete.
      Status erased = Files().Erase(files_.index);
      if (!erased.ok() && erased.code() != kErrFileNotFound) return erased;
      STORE_RETURN_IF_ERROR(Files().CreateUnique(files_.work_stem, ".IX", work_index_, work));
      index_part = work_index_.substr(0, work_index_.size() - 3);  // without ".IX"
      options.index_file = &work;
    }
    const std::string name = files_.data_part + ";" + index_part;
    STORE_RETURN_IF_ERROR(CreateFileblock(name, record_length_, index_count_, definitions_, options));
    marked_unclean_ = true;
    OpenOptions open;
    open.accept_unclean = true;
    STORE_RETURN_IF_ERROR(OpenFileblock(name, open, fb_));
    return FirstChange(*fb_);
  }

  Status AllocateBuffers() {
    try {
      block_.resize(static_cast<size_t>(record_length_));
      record_.resize(static_cast<size_t>(record_length_));
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
    return Status::Ok();
  }

  // Copies the live records of the save file in their old order. Slot 0 holds the old
  // header, which is not used; a last slot cut short is no record.
  Status CopyRecords() {
    STORE_RETURN_IF_ERROR(Files().Open(files_.save, true, save_));
    uint64_t size = 0;
    STORE_RETURN_IF_ERROR(save_->Size(size));
    const uint64_t slots = size / static_cast<uint64_t>(record_length_);
    int32_t count = 0;
    int32_t written = 0;
    for (uint64_t slot = 1; slot < slots; ++slot) {
      // The size says how many slots there are: a short read before the end is an error.
      STORE_RETURN_IF_ERROR(save_->ReadAt(slot * static_cast<uint64_t>(record_length_), block_));
      ++count;
      if (Live(block_)) {
        record_ = block_;
        int32_t ref = 0;
        STORE_RETURN_IF_ERROR(InsertRecord(*fb_, ref, record_));
        ++written;
      }
      if (report_ && !report_(0, count, written, block_)) return Status(kErrRebuildStopped);
    }
    return Status::Ok();
  }

  // Makes the copied records durable before the save file goes (invariant 1). Only the
  // data file is committed: a flush would write UpdateFlag 0, and a power cut after it
  // would leave a clean-looking fileblock with empty indexes.
  Status Secure() {
    STORE_RETURN_IF_ERROR(fb_->data.file->Commit());
    STORE_RETURN_IF_ERROR(save_->Close());
    save_.reset();
    STORE_RETURN_IF_ERROR(Files().Erase(files_.save));
    save_erased_ = true;
    return Status::Ok();
  }

  // The key of an index in its stored form; built receives the key as the key builder
  // made it (cut to the longest key).
  std::string StoredKey(int key_number, std::string& built) {
    return StoredIndexKey(build_key_, record_, key_number, &built);
  }

  Status BuildIndex(int key_number, int32_t records) {
    int32_t written = 0;
    for (int32_t ref = 1; ref <= records; ++ref) {
      STORE_RETURN_IF_ERROR(ReadRecord(*fb_, ref, record_));
      // Removed as a duplicate while an earlier index was built.
      if (!Live(record_)) continue;
      std::string built;
      const std::string stored = StoredKey(key_number, built);
      Status inserted = InsertEntry(*fb_, key_number, ref, stored);
      if (inserted.ok()) {
        ++written;
      } else if (inserted.code() == kErrEntryPresent) {
        STORE_RETURN_IF_ERROR(DropDuplicate(ref, key_number, built));
      } else {
        return inserted;
      }
      if (report_ && !report_(key_number, ref, written, record_)) {
        return Status(kErrRebuildStopped);
      }
    }
    return Status::Ok();
  }

  // Reports record ref in the message file, takes its entries out of the indexes built
  // before this one and removes it.
  Status DropDuplicate(int32_t ref, int key_number, const std::string& built) {
    STORE_RETURN_IF_ERROR(duplicates_.Add(built, key_number, record_));
    for (int earlier = 1; earlier < key_number; ++earlier) {
      std::string ignored;
      Status removed = RemoveEntry(*fb_, earlier, ref, StoredKey(earlier, ignored));
      // An entry that is not there is no harm; any other failure may have left the tree
      // half changed, and a rebuild must not report such an index as sound.
      if (!removed.ok() && removed.code() != kErrNoEntryToRemove) return removed;
    }
    return RemoveRecord(*fb_, ref);
  }

  Status Finish() {
    STORE_RETURN_IF_ERROR(duplicates_.Close());
    // The close writes and commits every page and header, then UpdateFlag 0.
    STORE_RETURN_IF_ERROR(CloseFileblock(fb_));
    if (!WorkingIndex()) return Status::Ok();
    return Files().Rename(work_index_, files_.index);
  }

  // Leaves a failed rebuild so that the next open refuses the fileblock and the next
  // rebuild starts again from the save file (or, once it is gone, the new data file).
  void Abandon() {
    if (fb_ != nullptr) {
      // Nothing is written back: the data file keeps its UpdateFlag 1.
      DiscardPages(*fb_);
      fb_->mark = 0;
      std::unique_ptr<Fileblock> released = ReleaseOpenFileblock(fb_);
      fb_ = nullptr;
    }
    save_.reset();
    (void)duplicates_.Close();
    if (!work_index_.empty()) (void)Files().Erase(work_index_);
    // A new data file that could not be made (unclean) holds nothing the save file
    // lacks; without it the open reports the save file (9903). A link stays.
    if (!marked_unclean_ && !save_erased_ && !files_.data_facts.link) {
      (void)Files().Erase(files_.data);
    }
  }

  RebuildFiles files_;
  FileFacts data_access_;
  FileFacts index_access_;
  std::string work_index_;  // the working index file, once made
  const int32_t record_length_;
  const int16_t index_count_;
  const std::span<const KeyDefinition> definitions_;
  const BuildKeyProc& build_key_;
  const RebuildReport& report_;
  DuplicateReport duplicates_;
  Fileblock* fb_ = nullptr;
  std::unique_ptr<File> save_;
  std::vector<uint8_t> block_;   // as read from the save file
  std::vector<uint8_t> record_;  // as inserted, or read back while indexing
  bool marked_unclean_ = false;  // the new data file exists, with UpdateFlag 1 on the device
  bool save_erased_ = false;
};

}  // namespace

Status RebuildFileblock(std::string_view name, int32_t record_length, int16_t index_count,
                        std::span<const KeyDefinition> definitions, const BuildKeyProc& build_key,
                        const RebuildReport& report) {
  STORE_RETURN_IF_ERROR(CheckDefinitions(record_length, index_count, definitions, build_key));
  Rebuild rebuild(name, record_length, index_count, definitions, build_key, report);
  return rebuild.Run();
}

}  // namespace store

namespace {

RebuildProgressProc& ProgressProc() {
  static RebuildProgressProc proc;
  return proc;
}

}  // namespace

void SetRebuildProgressProc(RebuildProgressProc proc) { ProgressProc() = std::move(proc); }

void FileblockRebuildCheck(std::string_view name, int32_t recordLength, int16_t indexCount,
                           std::span<const KeyDefinition> definitions, RebuildSpace& space) {
  store::CallScope call;
  if (!call.CheckStarted()) return;
  store::RebuildFiles files = store::RebuildFileNames(name);
  store::Status status = store::LearnFacts(files);
  if (status.ok()) {
    status = store::CheckBeforeRebuild(files, recordLength, indexCount, definitions, space);
  }
  call.Finish(status);
}

void FileblockRebuild(std::string_view name, int32_t recordLength, int16_t indexCount,
                      std::span<const KeyDefinition> definitions, const BuildKeyProc& buildKey) {
  store::CallScope call;
  if (!call.CheckStarted()) return;
  // A copy: the procedure may install another one while it runs.
  const RebuildProgressProc proc = ProgressProc();
  store::RebuildReport report;
  if (proc) {
    // The procedure stops the rebuild by setting IsamSuccess false.
    report = [&proc](int key_number, int32_t count, int32_t written,
                     std::span<const uint8_t> record) {
      proc(key_number, count, written, record);
      return IsamSuccess;
    };
  }
  call.Finish(store::RebuildFileblock(name, recordLength, indexCount, definitions, buildKey,
                                      report));
}
