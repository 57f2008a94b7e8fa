// The rebuild of a fileblock (contract and invariants in rebuild.h).
//
// Its steps, and the state a stop after each leaves (what the next open and the next
// rebuild then do):
//   check     nothing changed yet             open: as before
//   move      data file → save file, the folder committed
//                                             open: kErrFileNotFound (or kErrNotClosed);
//                                             rebuild: from save
//   create    fresh fileblock, UpdateFlag 1, working index
//                                             open: kErrNotClosed; rebuild: from save
//   copy      live records → new data file    ditto
//   secure    copied records durable, save file erased
//                                             open: kErrNotClosed; rebuild: from the new
//                                             data file
//   index     keys of every record            ditto
//   finish    flushed, closed, index renamed, the folder committed
//                                             open: succeeds
//
// How the indexes are built: every index's keys are collected during the copy (the key
// builder called once per record and index), all sorted side by side on the store's
// threads (a sort past the memory budget writes runs, sorted beside the copy), and at
// the end every tree is written bottom-up together, through one window of whole index
// slots (bulk_build.h). What a one-at-a-time build would do is kept exactly: in an index
// without duplicates, of the live records with one key the lowest RecordRef keeps its
// entry and every later one is a duplicate, the records an earlier index dropped not
// counting; then a pass over the records in RecordRef order per index reports each
// duplicate in the message file and removes the record, and calls the progress
// procedure for every live record with the same arguments as an insertion of its key
// would have, so the message file, the data file and the progress reports are the same,
// and a stop (kErrRebuildStopped) or a key longer than its index (kErrKeyTooLong) ends the rebuild at the same
// record. The trees leave out every record dropped; only their shape differs.
#include "store/internal/rebuild.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "store/byte_order.h"
#include "store/internal/btree.h"
#include "store/internal/bulk_build.h"
#include "store/internal/data_file.h"
#include "store/internal/deleted_slots.h"
#include "store/internal/duplicate_report.h"
#include "store/internal/engine.h"
#include "store/internal/entry_sort.h"
#include "store/file_services.h"
#include "store/internal/fileblock.h"
#include "store/internal/fileblock_ops.h"
#include "store/internal/page_pool.h"
#include "store/internal/rebuild_files.h"
#include "store/internal/work_threads.h"
#include "store/internal/stations.h"
#include "store/internal/replay_check.h"
#include "store/rebuild_check.h"

namespace store {
namespace {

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

// Bytes of records read or written at once while copying and while passing over the
// records to build the indexes, and the memory of the key sort (tests make both small).
constexpr size_t kRecordBlockBytes = 1 << 20;
size_t g_block_bytes = kRecordBlockBytes;

// What the passes over the records know of each record.
enum RecordState : uint8_t {
  kLive = 0,
  kDropped = 1,    // removed as a duplicate of an earlier index
  kDuplicate = 2,  // a duplicate in the index of this pass: removed in it
};

class Rebuild {
 public:
  Rebuild(std::string_view name, int32_t record_length, int16_t index_count,
          std::span<const KeyDefinition> definitions, const BuildKeyProc& build_key,
          const RebuildReport& report, bool report_records, RebuildSummary& summary)
      : files_(RebuildFileNames(name)),
        record_length_(record_length),
        index_count_(index_count),
        definitions_(definitions),
        build_key_(build_key),
        report_(report),
        report_records_(report_records),
        summary_(summary),
        duplicates_(files_.message),
        scratch_(ScratchFileName(files_.data)) {}

  Status Run() {
    STORE_RETURN_IF_ERROR(LearnFacts(files_));
    RebuildSpace space;
    STORE_RETURN_IF_ERROR(
        CheckBeforeRebuild(files_, record_length_, index_count_, definitions_, space));
    // What stopped rebuilds and loads left is no one's now (the caller holds the lock).
    RemoveLeftovers(files_);
    STORE_RETURN_IF_ERROR(MoveDataToSave(files_));
    Status status = Body();
    if (!status.ok()) {
      if (scratch_.file_failed()) summary_.failedFile = scratch_.name();
      Abandon();
    }
    return status;
  }

 private:
  Status Body() {
    STORE_RETURN_IF_ERROR(CreateNew());
    STORE_RETURN_IF_ERROR(Files().Open(files_.save, true, save_));
    uint64_t save_size = 0;
    STORE_RETURN_IF_ERROR(save_->Size(save_size));
    STORE_RETURN_IF_ERROR(AllocateBuffers(save_size));
    try {
      too_long_at_.assign(static_cast<size_t>(index_count_) + 1, 0);
      keys_.resize(static_cast<size_t>(index_count_) + 1);
      for (int k = 1; k <= index_count_; ++k) {
        keys_[k] = std::make_unique<EntrySorter>(scratch_, definitions_[k - 1].length);
      }
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
    STORE_RETURN_IF_ERROR(CopyRecords(save_size));
    STORE_RETURN_IF_ERROR(Secure());
    records_ = static_cast<int32_t>(fb_->data_descriptor().slots_used);
    try {
      state_.assign(static_cast<size_t>(records_) + 1, kLive);
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
    std::vector<EntrySorter*> sorters;
    for (int k = 1; k <= index_count_; ++k) sorters.push_back(keys_[k].get());
    STORE_RETURN_IF_ERROR(EntrySorter::SortSideBySide(sorters));
    for (int key_number = 1; key_number <= index_count_; ++key_number) {
      int32_t duplicates = 0;
      if (!definitions_[key_number - 1].allow_duplicates) {
        STORE_RETURN_IF_ERROR(FindDuplicates(*keys_[key_number], duplicates));
      }
      STORE_RETURN_IF_ERROR(PassOverRecords(key_number, duplicates));
    }
    STORE_RETURN_IF_ERROR(WriteTrees());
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
    // The create wrote the data file with UpdateFlag 1 and committed it: the first-change
    // step (the flag written and committed again) has nothing left to do.
    fb_->modified = true;
    return Status::Ok();
  }

  // A block holds no more records than the save file has slots: a small file does not
  // pay for clearing a buffer made for a large one.
  Status AllocateBuffers(uint64_t save_size) {
    const size_t length = static_cast<size_t>(record_length_);
    const uint64_t slots = save_size / length;
    const size_t per_block = std::max<size_t>(
        1, static_cast<size_t>(std::min<uint64_t>(g_block_bytes / length, slots > 0 ? slots - 1 : 0)));
    try {
      block_.resize(per_block * length);
      out_.reserve(per_block * length);
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
    return Status::Ok();
  }

  std::span<const uint8_t> RecordIn(size_t i) const {
    return std::span<const uint8_t>(block_).subspan(i * static_cast<size_t>(record_length_),
                                                    static_cast<size_t>(record_length_));
  }

  // Writes the copied records gathered in out_ after the last slot of the new data file.
  Status WriteCopied() {
    if (out_.empty()) return Status::Ok();
    StoreDescriptor& data = fb_->data_descriptor();
    const uint64_t at = (static_cast<uint64_t>(data.slots_used) + 1) * static_cast<uint64_t>(record_length_);
    STORE_RETURN_IF_ERROR(fb_->data.file->WriteAt(at, out_));
    // On to the disk while the copy goes on: the commit after it waits less.
    fb_->data.file->StartWriteback(at, out_.size());
    data.slots_used += static_cast<uint32_t>(out_.size() / static_cast<size_t>(record_length_));
    data.header_changed = true;
    out_.clear();
    return Status::Ok();
  }

  // Which slots of the save file are deleted: its header's chain (and, when the old data
  // file was not closed properly, the chains its header lost), read through save_.
  Status OldDeletedSlots(uint64_t slots, std::unique_ptr<DeletedSlots>& deleted) {
    std::array<uint8_t, kDataHeaderSize> bytes{};
    StoreDescriptor header;
    int32_t index_count = 0;
    uint8_t update_flag = 1;  // a header cut short vouches for nothing
    if (slots > 0) {
      STORE_RETURN_IF_ERROR(save_->ReadAt(0, bytes));
      update_flag = DecodeDataHeader(bytes, header, index_count);
    }
    const uint64_t length = static_cast<uint64_t>(record_length_);
    deleted = std::make_unique<DeletedSlots>(header.first_free, static_cast<uint32_t>(slots > 0 ? slots - 1 : 0), update_flag != 0,
                        [this, length](int32_t slot, int32_t& link) {
                          uint8_t link_bytes[4];
                          STORE_RETURN_IF_ERROR(save_->ReadAt(static_cast<uint64_t>(slot) * length, link_bytes));
                          link = GetI32(link_bytes);
                          return Status::Ok();
                        });
    return deleted->status();
  }

  // Copies the live records of the save file (open in save_, size bytes long) in their
  // old order, many per read and write, and collects index 1's keys on the way. Slot 0
  // holds the old header, used only for its deleted chain; a last slot cut short is no
  // record. A live record with a damaged mark is copied with its DeletedLink 0.
  Status CopyRecords(uint64_t size) {
    const uint64_t length = static_cast<uint64_t>(record_length_);
    const uint64_t slots = size / length;
    const uint64_t per_block = block_.size() / length;
    if (slots > static_cast<uint64_t>(INT32_MAX)) return Status(kErrDamaged);
    std::unique_ptr<DeletedSlots> deleted;
    STORE_RETURN_IF_ERROR(OldDeletedSlots(slots, deleted));
    int32_t count = 0;
    int32_t written = 0;
    for (uint64_t slot = 1; slot < slots;) {
      const uint64_t n = std::min(per_block, slots - slot);
      const int32_t written_before = written;
      // The size says how many slots there are: a short read before the end is an error.
      STORE_RETURN_IF_ERROR(
          save_->ReadAt(slot * length, std::span<uint8_t>(block_.data(), static_cast<size_t>(n * length))));
      for (size_t i = 0; i < n; ++i) {
        const std::span<const uint8_t> record = RecordIn(i);
        ++count;
        const int32_t link = GetI32(record.data());
        const SlotVerdict verdict =
            link == 0 ? SlotVerdict::kLive : deleted->Judge(static_cast<int32_t>(slot + i), link);
        STORE_RETURN_IF_ERROR(deleted->status());
        if (verdict == SlotVerdict::kLive || verdict == SlotVerdict::kDamagedMark) {
          const size_t at = out_.size();
          out_.insert(out_.end(), record.begin(), record.end());
          ++written;
          if (verdict == SlotVerdict::kDamagedMark) {
            std::fill_n(out_.begin() + static_cast<std::ptrdiff_t>(at), 4, uint8_t{0});
            if (summary_.keptDamagedMarks++ == 0) summary_.firstKeptDamaged = written;
          }
        } else if (verdict == SlotVerdict::kDeletedSince) {
          ++summary_.deletedSinceClose;
        }
        if (report_ && !report_(0, count, written, record)) return Status(kErrRebuildStopped);
      }
      STORE_RETURN_IF_ERROR(CollectKeys(written_before + 1));
      STORE_RETURN_IF_ERROR(WriteCopied());
      slot += n;
    }
    return Status::Ok();
  }

  // Every index's keys of the records copied into out_, the first of them record `first`:
  // each index's on a thread of its own when the store has several (the key builder
  // depends on its arguments alone), then charged to the sort on this one.
  Status CollectKeys(int32_t first) {
    const size_t length = static_cast<size_t>(record_length_);
    const int32_t n = static_cast<int32_t>(out_.size() / length);
    if (n == 0 || index_count_ == 0) return Status::Ok();
    std::vector<std::function<Status()>> jobs;
    for (int k = 1; k <= index_count_; ++k) {
      jobs.push_back([this, k, first, n, length] {
        for (int32_t i = 0; i < n; ++i) {
          const std::span<const uint8_t> record(out_.data() + static_cast<size_t>(i) * length, length);
          STORE_RETURN_IF_ERROR(CollectKey(k, first + i, record));
        }
        return Status::Ok();
      });
    }
    STORE_RETURN_IF_ERROR(RunSideBySide(jobs));
    return keys_[1]->Charge();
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
  std::string StoredKey(int key_number, std::span<const uint8_t> record, std::string& built) {
    return StoredIndexKey(build_key_, record, key_number, &built);
  }

  // Adds record ref's key of index key_number to the keys being collected, uncharged. A
  // key too long for its index is noted, not added: the rebuild fails with kErrKeyTooLong when that
  // index's pass reaches the record, as the insertion of the key would. Touches index
  // key_number's sorter and note alone.
  Status CollectKey(int key_number, int32_t ref, std::span<const uint8_t> record) {
    const std::string stored = StoredIndexKey(build_key_, record, key_number);
    if (stored.size() > definitions_[key_number - 1].length) {
      int32_t& first = too_long_at_[static_cast<size_t>(key_number)];
      if (first == 0) first = ref;
      return Status::Ok();
    }
    return keys_[key_number]->AddUncharged(stored, ref);
  }

  // Marks every entry but the first of each key (the lowest RecordRef) a duplicate,
  // among the records an earlier index has not dropped.
  Status FindDuplicates(EntrySorter& keys, int32_t& duplicates) {
    std::string previous;
    bool any = false;
    for (;;) {
      bool more = false;
      std::string_view key;
      RecordRef ref = 0;
      STORE_RETURN_IF_ERROR(keys.Next(more, key, ref));
      if (!more) break;
      uint8_t& state = state_[static_cast<size_t>(ref)];
      if (state == kDropped) continue;
      if (any && SameKey(key, previous)) {
        state = kDuplicate;
        ++duplicates;
      } else {
        previous.assign(key);
        any = true;
      }
    }
    return keys.Rewind();
  }

  // Every tree at once, of the records that stay.
  Status WriteTrees() {
    uint64_t dropped = 0;
    for (int32_t ref = 1; ref <= records_; ++ref) dropped += state_[static_cast<size_t>(ref)] != kLive;
    std::vector<SideBySideTree> trees;
    for (int k = 1; k <= index_count_; ++k) {
      trees.push_back(SideBySideTree{k, keys_[k].get(), static_cast<uint64_t>(records_) - dropped});
    }
    const EntryFilter live = [this](RecordRef& ref) { return state_[static_cast<size_t>(ref)] == kLive; };
    STORE_RETURN_IF_ERROR(BuildSideBySide(*fb_, trees, dropped > 0 ? live : nullptr, 0));
    keys_.clear();
    // Its erasure reaches the device with the end's folder commit.
    scratch_made_ = scratch_.made_file();
    scratch_.Discard();
    return Status::Ok();
  }

  // Every record in RecordRef order, as the insertion of index key_number's keys would
  // meet them: a duplicate reported and removed, the progress procedure called for each
  // live record, a key too long for the index refused.
  Status PassOverRecords(int key_number, int32_t duplicates) {
    const int32_t too_long_at = too_long_at_[static_cast<size_t>(key_number)];
    if (!report_ && duplicates == 0 && too_long_at == 0) return Status::Ok();
    if (!report_records_ && duplicates == 0 && too_long_at == 0) {
      // Only the procedure wants the pass, and not the records: it is called for each
      // record kept without them being read.
      int32_t written = 0;
      for (int32_t ref = 1; ref <= records_; ++ref) {
        if (state_[static_cast<size_t>(ref)] == kDropped) continue;
        ++written;
        if (!report_(key_number, ref, written, {})) return Status(kErrRebuildStopped);
      }
      return Status::Ok();
    }
    const uint64_t length = static_cast<uint64_t>(record_length_);
    const int32_t per_block = static_cast<int32_t>(block_.size() / length);
    int32_t written = 0;
    for (int32_t first = 1; first <= records_; first += per_block) {
      const int32_t n = std::min(per_block, records_ - first + 1);
      STORE_RETURN_IF_ERROR(fb_->data.file->ReadAt(
          static_cast<uint64_t>(first) * length,
          std::span<uint8_t>(block_.data(), static_cast<size_t>(n) * static_cast<size_t>(length))));
      for (int32_t i = 0; i < n; ++i) {
        const int32_t ref = first + i;
        uint8_t& state = state_[static_cast<size_t>(ref)];
        if (state == kDropped) continue;
        const std::span<const uint8_t> record = RecordIn(static_cast<size_t>(i));
        if (too_long_at != 0 && ref >= too_long_at && TooLong(key_number, ref, too_long_at, record)) {
          return Status(kErrKeyTooLong);
        }
        if (state == kDuplicate) {
          STORE_RETURN_IF_ERROR(DropDuplicate(ref, key_number, record));
          state = kDropped;
        } else {
          ++written;
        }
        if (report_ && !report_(key_number, ref, written, record)) return Status(kErrRebuildStopped);
      }
    }
    return Status::Ok();
  }

  // A live record's key is too long for its index: the first such record collected
  // (first_too_long) is, and so may a later one be when an earlier index dropped that one.
  bool TooLong(int key_number, int32_t ref, int32_t first_too_long, std::span<const uint8_t> record) {
    if (ref == first_too_long) return true;
    return StoredIndexKey(build_key_, record, key_number).size() > definitions_[key_number - 1].length;
  }

  // Reports record ref in the message file and removes it; no tree is written yet, and
  // none will hold its entries.
  Status DropDuplicate(int32_t ref, int key_number, std::span<const uint8_t> record) {
    std::string built;
    (void)StoredKey(key_number, record, built);
    STORE_RETURN_IF_ERROR(duplicates_.Add(built, key_number, record));
    return RemoveRecord(*fb_, ref);
  }

  Status Finish() {
    STORE_RETURN_IF_ERROR(duplicates_.Close());
    // The close writes and commits every page and header, then UpdateFlag 0.
    STORE_RETURN_IF_ERROR(CloseFileblock(fb_));
    if (WorkingIndex()) STORE_RETURN_IF_ERROR(Files().Rename(work_index_, files_.index));
    // The new index under its name and the save file gone, on the device: only then is
    // the rebuild done. Should the folder commit fail, the data file is marked unclean
    // again, so that the open refuses what the device may not keep and the next rebuild
    // makes it anew.
    const Status committed = scratch_made_ ? CommitFolders({files_.index, files_.save, scratch_.name()})
                                           : CommitFolders({files_.index, files_.save});
    if (!committed.ok()) (void)MarkUnclean(files_.data);
    return committed;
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
    keys_.clear();
    if (!work_index_.empty()) (void)Files().Erase(work_index_);
    // A new data file that could not be made (unclean) holds nothing the save file
    // lacks; without it the open reports the save file (kErrFileNotFound). A link stays.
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
  const bool report_records_;  // report looks at the records of the passes per index
  RebuildSummary& summary_;
  DuplicateReport duplicates_;
  SortScratch scratch_;
  Fileblock* fb_ = nullptr;
  std::unique_ptr<File> save_;
  std::vector<uint8_t> block_;   // records as read, many at a time
  std::vector<uint8_t> out_;     // copied records waiting to be written
  int32_t records_ = 0;          // records copied
  std::vector<uint8_t> state_;   // RecordState per RecordRef
  std::vector<std::unique_ptr<EntrySorter>> keys_;  // [k]: index k's keys; [0] unused
  std::vector<int32_t> too_long_at_;  // [k]: the first record whose key does not fit index k
  bool scratch_made_ = false;    // the key sort made its scratch file (and erased it)
  bool marked_unclean_ = false;  // the new data file exists, with UpdateFlag 1 on the device
  bool save_erased_ = false;
};

}  // namespace

void SetRebuildBuffersForTesting(size_t block_bytes, uint64_t sort_bytes) {
  g_block_bytes = block_bytes == 0 ? kRecordBlockBytes : block_bytes;
  SetSortBudgetForTesting(sort_bytes);
}

Status RebuildFileblock(std::string_view name, int32_t record_length, int16_t index_count,
                        std::span<const KeyDefinition> definitions, const BuildKeyProc& build_key,
                        const RebuildReport& report, RebuildSummary* summary, bool report_records) {
  RebuildSummary ignored;
  RebuildSummary& found = summary != nullptr ? *summary : ignored;
  found = RebuildSummary{};
  STORE_RETURN_IF_ERROR(CheckDefinitions(record_length, index_count, definitions, build_key));
  // In a networked store the stations wait for the rebuild, and then open the new files.
  ReplacementLock lock;
  STORE_RETURN_IF_ERROR(lock.Begin(name));
  Rebuild rebuild(name, record_length, index_count, definitions, build_key, report, report_records, found);
  Status status = rebuild.Run();
  Status ended = lock.End();
  return status.ok() ? ended : status;
}

}  // namespace store
