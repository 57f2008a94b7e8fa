// The Save-mode journal (NAME.DIA). Little-endian throughout.
//
//   OFFSET  SIZE  JOURNAL FILE
//   0       1     0 when the file is created; not read by a replay ('C' when the open's
//                 key check refused a change it could not finish, journal.h)
//   1       ...   records, one after the other, in the order written
//
//   OFFSET      SIZE     PAGE RECORD: before-image of an index page
//                        (L = key length of its index, w = its item count)
//   0           2        w, 1..62 (also the record type)
//   2           2        KeyNumber
//   4           2        high 16 bits of the left child (not interpreted on replay)
//   6           w(L+9)   the items in disk form
//   6+w(L+9)    4        page number
//   10+w(L+9)   4        left child
//
//   OFFSET  SIZE  HEADER RECORD (34 bytes)
//   0       2     1000
//   2       2     KeyNumber, 0 for the data file
//   4       26    header image: the DataHeader (UpdateFlag 0, then five zero bytes) or
//                 the IndexHeader
//   30      4     link: -2 none; otherwise the DeletedLink to write into the slot the
//                 image's FirstFree names, before the header is loaded from the image
//
//   A word 2000 where a record type is expected ends the journal, as does its end; a
//   record cut short by the end of the file is ignored.
//
// Units. The calls between SaveUnitBegin and SaveUnitEnd (save_unit.h) journal into one
// unit: each page's before-image and each descriptor's starting header go into the
// journal once per unit, whatever number of calls change them, and replay gives back the
// state before the unit's first call. A single journaled call outside a unit is a unit
// of its own, with the journal bytes and commits it always had.
//
// Invariants kept here, numbered where the code relies on them:
//   (1) A page or slot that an operation changes reaches its file only after a record
//       that restores it is on the device: its before-image (JournalPage), or, for a
//       page or record slot taken from a deleted chain, a header record whose link
//       restores the slot's DeletedLink. The pool checks it for index pages before each
//       write (JournalAllowsWrite, in builds with checks).
//   (2) After a replay the last header record of each descriptor is the image of the
//       header as the unit found it, so the header ends as it was.
//   (3) The journal file holds whole batches of records (one write per commit), so a
//       power cut cannot leave a hole before a record that reached the device.
//   (4) Emptying the journal comes after every file the journal protects is committed;
//       likewise a replay commits what it restored before it empties the journal.
//   (5) A data file's header in a journal is that of a Save-mode fileblock, whose header
//       reaches the file after every operation (an unclean fileblock is refused before
//       any replay): once a replay restored it, no slot past its SlotsUsed is allocated.
//
// Several pages from one free chain. The header image of an operation carries the link
// of one slot only, but an IndexInsert that splits at several levels (or a unit of many
// calls) may take pages P1, P2, ... Pk from its chain, and each loses the DeletedLink in
// its first four bytes when it is written. For each Pj after the first, the journal gets
// a header record whose image is the unit's starting header with FirstFree = Pj and whose
// link is the page Pj pointed to, followed by the starting header again (link -2). A page
// the unit itself freed and takes again needs nothing more: its before-image, or the
// record that restored it when it was first taken, is in the journal already. Replay
// applies header records in file order: each Pj gets its link back, and the last record
// leaves the header as it was (2). The same trick gives a removed data record its
// DeletedLink of 0 back (JournalRecordRelease). The pages taken from the chain are
// flagged journaled, so the pool commits the journal before writing them (1).
//
// Order. Replay applies the records in file order, and for header records the order is
// the rule: each loads its image into the descriptor's header, so the last header record
// of a descriptor is the one that stays (2). Between the other writes order cannot
// matter, for a journal written here restores each slot once: a page's before-image goes
// in once per unit, a page the unit freed and takes again gets no second record, and a
// data slot the unit released is not reused in it, so no two records write the same
// bytes. (This code also begins each descriptor's header records with the starting
// header, so its own journals would replay alike backwards; journal_test pins the file
// order with journals the format allows that do not.)
#include "store/internal/journal.h"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "store/byte_order.h"
#include "store/internal/data_file.h"
#include "store/internal/page_pool.h"
#include "store/internal/slots.h"

namespace store {
namespace {

constexpr uint64_t kRecordsOffset = 1;
constexpr uint16_t kHeaderRecordType = 1000;
constexpr uint16_t kEndRecordType = 2000;
constexpr size_t kHeaderRecordSize = 34;
constexpr size_t kPageRecordFixed = 14;  // 6 before the items, 8 after them
// A journal holds the before-images of one unit: a few dozen pages for a single call,
// at most this much for a unit of many (JournalPage refuses more). A longer file is
// damaged, and is not read into memory.
constexpr uint64_t kLargestJournal = 16u << 20;

Status DamagedJournal() { return Status(kErrReplayFailed); }

void AppendHeaderRecord(const Fileblock& fb, int key_number, const StoreDescriptor& image,
                        int32_t link, std::vector<uint8_t>& out) {
  uint8_t record[kHeaderRecordSize] = {};
  PutU16(record, kHeaderRecordType);
  PutU16(record + 2, static_cast<uint16_t>(key_number));
  if (key_number == 0) {
    auto header = EncodeDataHeader(image, fb.index_count, 0);
    std::copy(header.begin(), header.end(), record + 4);
  } else {
    auto header = EncodeIndexHeader(image);
    std::copy(header.begin(), header.end(), record + 4);
  }
  PutI32(record + 30, link);
  out.insert(out.end(), record, record + kHeaderRecordSize);
}

// The descriptor of the call being journaled, as the unit keeps it.
UnitDescriptor& Current(Fileblock& fb) {
  return fb.save_state.descriptors[static_cast<size_t>(fb.save_state.key_number)];
}

// Journals a header image; the call's own header counts as journaled from now on.
void JournalImage(Fileblock& fb, const StoreDescriptor& image, int32_t link) {
  SaveModeState& journal = fb.save_state;
  AppendHeaderRecord(fb, journal.key_number, image, link, journal.records);
  Current(fb).header_journaled = true;
}

// Journals what gives `slot` the DeletedLink `link` back on replay, and then the
// unit's starting header again, which must stay the last word on it (2).
void JournalSlotLink(Fileblock& fb, int32_t slot, int32_t link) {
  const StoreDescriptor before = Current(fb).header_before;
  StoreDescriptor image = before;
  image.first_free = slot;
  JournalImage(fb, image, link);
  JournalImage(fb, before, kNoLink);
}

// Journals what restores a slot that the call in progress has just taken (AllocateSlot):
// the header, when this is the descriptor's first change in the unit (with the slot's
// link when it came from the deleted chain), else the slot's link on its own.
Status JournalSlotTaken(Fileblock& fb, int32_t slot) {
  const StoreDescriptor& now = fb.descriptors[static_cast<size_t>(fb.save_state.key_number)];
  if (!now.last_allocation_reused) return JournalHeader(fb, kNoLink);
  // From the chain: its DeletedLink, now the descriptor's FirstFree, must come back (1).
  const UnitDescriptor& unit = Current(fb);
  if (!unit.header_journaled && slot == unit.header_before.first_free) {
    return JournalHeader(fb, now.first_free);
  }
  JournalSlotLink(fb, slot, now.first_free);
  return Status::Ok();
}

// True while a journaled call is in progress on fb.
bool Journaling(const Fileblock& fb) { return fb.save_mode && fb.save_state.active; }

const size_t* FindJournaled(const SaveModeState& journal, PageId page) {
  auto found = journal.journaled_pages.find(page);
  return found == journal.journaled_pages.end() ? nullptr : &found->second;
}
// --- Reading a journal ----------------------------------------------------------------

struct ParsedRecord {
  bool is_page = false;
  int key_number = 0;
  int32_t slot = 0;                 // page number, or the slot the link goes to
  int32_t link = kNoLink;           // header records
  StoreDescriptor image;            // header records: the decoded header
  std::vector<uint8_t> page_bytes;  // page records: the page in disk form
};

bool InRange(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

// A header as an operation found it: its chain head, and an index's root and pages,
// within the slots the descriptor and the file have. A replay takes no other.
bool HeaderImageInRange(const Fileblock& fb, int key_number, const StoreDescriptor& image) {
  if (key_number != 0 &&
      (image.slots_used > fb.slot_count || !InRange(image.root_page, 0, image.slots_used))) {
    return false;
  }
  return image.first_free == -1 || InRange(image.first_free, 1, image.slots_used);
}

// Slot `slot` of descriptor key_number lies inside its file.
bool SlotInFile(const Fileblock& fb, int key_number, int32_t slot, uint64_t file_size,
                uint64_t bytes) {
  return slot >= 1 && SlotPosition(fb, key_number, slot) + bytes <= file_size;
}

// Each parser sets `used` to the size of a complete record, and leaves it alone when the
// record is cut short by the end of the journal.
Status ParsePageRecord(const Fileblock& fb, std::span<const uint8_t> rest, uint64_t index_size,
                       size_t& used, std::vector<ParsedRecord>& out) {
  if (rest.size() < 6) return Status::Ok();
  int count = GetU16(rest.data());
  int key_number = GetU16(rest.data() + 2);
  if (!InRange(key_number, 1, fb.index_count)) return DamagedJournal();
  const StoreDescriptor& index = fb.descriptors[key_number];
  size_t items = static_cast<size_t>(count) * (index.key_length + 9u);
  if (rest.size() < kPageRecordFixed + items) return Status::Ok();
  used = kPageRecordFixed + items;
  ParsedRecord record;
  record.is_page = true;
  record.key_number = key_number;
  record.slot = GetI32(rest.data() + 6 + items);
  int32_t left_child = GetI32(rest.data() + 10 + items);
  if (!SlotInFile(fb, key_number, record.slot, index_size, index.size)) return DamagedJournal();
  record.page_bytes.resize(6 + items);
  PutU16(record.page_bytes.data(), static_cast<uint16_t>(count));
  PutI32(record.page_bytes.data() + 2, left_child);
  std::copy_n(rest.begin() + 6, items, record.page_bytes.begin() + 6);
  IndexPage check;
  if (!DecodePage(record.page_bytes, index.key_length, check).ok()) return DamagedJournal();
  out.push_back(std::move(record));
  return Status::Ok();
}

Status ParseHeaderRecord(const Fileblock& fb, std::span<const uint8_t> rest,
                         const uint64_t file_sizes[2], size_t& used,
                         std::vector<ParsedRecord>& out) {
  if (rest.size() < kHeaderRecordSize) return Status::Ok();
  used = kHeaderRecordSize;
  ParsedRecord record;
  record.key_number = GetU16(rest.data() + 2);
  record.link = GetI32(rest.data() + 30);
  if (!InRange(record.key_number, 0, fb.index_count)) return DamagedJournal();
  const StoreDescriptor& now = fb.descriptors[record.key_number];
  record.image = now;
  if (record.key_number == 0) {
    int32_t index_count = 0;
    DecodeDataHeader(std::span<const uint8_t, kDataHeaderSize>(rest.data() + 4, kDataHeaderSize),
                     record.image, index_count);
    if (index_count != fb.index_count) return DamagedJournal();
  } else {
    DecodeIndexHeader(
        std::span<const uint8_t, kIndexHeaderSize>(rest.data() + 4, kIndexHeaderSize),
        record.image);
  }
  const StoreDescriptor& image = record.image;
  if (image.size != now.size || !HeaderImageInRange(fb, record.key_number, image)) {
    return DamagedJournal();
  }
  if (record.link != kNoLink) {
    record.slot = image.first_free;
    uint64_t size = file_sizes[record.key_number == 0 ? 0 : 1];
    if (!SlotInFile(fb, record.key_number, record.slot, size, 4) ||
        !InRange(record.link, -1, image.slots_used)) {
      return DamagedJournal();
    }
  }
  out.push_back(std::move(record));
  return Status::Ok();
}

// Checks the whole journal before anything is applied, so that a damaged journal
// changes nothing.
Status ParseJournal(const Fileblock& fb, std::span<const uint8_t> bytes,
                    std::vector<ParsedRecord>& out) {
  uint64_t sizes[2] = {0, 0};
  if (fb.data.is_open() && !fb.data.file->Size(sizes[0]).ok()) return DamagedJournal();
  if (fb.index.is_open() && !fb.index.file->Size(sizes[1]).ok()) return DamagedJournal();
  size_t at = 0;
  while (bytes.size() - at >= 2) {
    std::span<const uint8_t> rest = bytes.subspan(at);
    uint16_t type = GetU16(rest.data());
    size_t used = rest.size() + 1;  // a record cut short ends the loop
    if (type >= 1 && type <= kPageCapacity) {
      STORE_RETURN_IF_ERROR(ParsePageRecord(fb, rest, sizes[1], used, out));
    } else if (type == kHeaderRecordType) {
      STORE_RETURN_IF_ERROR(ParseHeaderRecord(fb, rest, sizes, used, out));
    } else if (type == kEndRecordType) {
      break;
    } else {
      return DamagedJournal();
    }
    if (used > rest.size()) break;
    at += used;
  }
  return Status::Ok();
}

// --- Applying a journal ---------------------------------------------------------------

void LoadHeader(StoreDescriptor& into, const StoreDescriptor& image) {
  into.entry_count = image.entry_count;
  into.first_free = image.first_free;
  into.free_count = image.free_count;
  into.slots_used = image.slots_used;
  into.size = image.size;
  into.root_page = image.root_page;
  into.allow_duplicates = image.allow_duplicates;
}

// A record appended by an undone insertion lies past the restored SlotsUsed, where a
// rebuild (which copies every slot of the file) would bring it back, possibly torn.
// Those slots are not allocated (5), so the file loses them.
Status CutDataFileToSlots(Fileblock& fb) {
  const StoreDescriptor& data = fb.data_descriptor();
  const uint64_t length = (static_cast<uint64_t>(data.slots_used) + 1) * data.size;
  uint64_t size = 0;
  STORE_RETURN_IF_ERROR(fb.data.file->Size(size));
  return size > length ? fb.data.file->Truncate(length) : Status::Ok();
}

Status ApplyRecords(Fileblock& fb, const std::vector<ParsedRecord>& records) {
  bool wrote_data = false;
  bool wrote_index = false;
  for (const ParsedRecord& record : records) {
    if (record.is_page) {
      STORE_RETURN_IF_ERROR(fb.index.file->WriteAt(
          SlotPosition(fb, record.key_number, record.slot), record.page_bytes));
      wrote_index = true;
      continue;
    }
    bool data = record.key_number == 0;
    (data ? wrote_data : wrote_index) = true;
    if (record.link != kNoLink) {
      uint8_t link[4];
      PutI32(link, record.link);
      File& file = *(data ? fb.data.file : fb.index.file);
      STORE_RETURN_IF_ERROR(file.WriteAt(SlotPosition(fb, record.key_number, record.slot), link));
    }
    LoadHeader(fb.descriptors[record.key_number], record.image);
    STORE_RETURN_IF_ERROR(data ? WriteDataHeader(fb) : WriteIndexHeader(fb, record.key_number));
  }
  if (wrote_data) STORE_RETURN_IF_ERROR(CutDataFileToSlots(fb));
  // What was restored must be on the device before the journal may be emptied (4).
  if (wrote_data) STORE_RETURN_IF_ERROR(fb.data.file->Commit());
  if (wrote_index) STORE_RETURN_IF_ERROR(fb.index.file->Commit());
  return Status::Ok();
}

Status EmptyJournalFile(Fileblock& fb) {
  STORE_RETURN_IF_ERROR(fb.journal.file->Truncate(kRecordsOffset));
  return fb.journal.file->Commit();
}

// After a replay at open the slot grid must follow the headers as restored, not as they
// were read: a power cut may have kept an operation's header and lost the slots it added
// to the file, and a page given a slot that is not in the file could not be read back.
void RecountSlots(Fileblock& fb) {
  fb.slot_count = 0;
  for (int k = 1; k <= fb.index_count; ++k) {
    fb.slot_count = std::max(fb.slot_count, fb.descriptors[k].slots_used);
  }
}

// Pages and positions may no longer match the files once a journal was applied.
void ForgetPositions(Fileblock& fb) {
  for (size_t k = 1; k < fb.descriptors.size(); ++k) fb.descriptors[k].position_valid = false;
}

// A unit's rewrites of records that were live before it, written back: the journal has
// no record before-images, so the unit keeps them in memory (save_unit.h).
Status RestoreRewrites(Fileblock& fb, const SaveModeState& journal) {
  bool wrote = false;
  for (const PendingDataWrite& write : journal.data_writes) {
    if (write.before.empty()) continue;
    STORE_RETURN_IF_ERROR(fb.data.file->WriteAt(SlotPosition(fb, 0, write.ref), write.before));
    wrote = true;
  }
  return wrote ? fb.data.file->Commit() : Status::Ok();
}

// Undoes the unit in progress from its records in memory (they are the journal, whether
// or not all of them reached the file) and empties the journal file.
Status UndoOperation(Fileblock& fb, const SaveModeState& journal, bool journal_file_usable) {
  DiscardPages(fb);
  std::vector<ParsedRecord> records;
  Status status = ParseJournal(fb, journal.records, records);
  if (status.ok()) status = ApplyRecords(fb, records);
  if (status.ok() && journal.data_written) status = RestoreRewrites(fb, journal);
  if (status.ok() && journal.file_written && journal_file_usable && !journal.resumed) status = EmptyJournalFile(fb);
  // The in-memory headers go back to their start even where nothing was journaled yet.
  for (size_t k = 0; k < journal.descriptors.size() && k < fb.descriptors.size(); ++k) {
    const UnitDescriptor& unit = journal.descriptors[k];
    if (!unit.touched) continue;
    StoreDescriptor& descriptor = fb.descriptors[k];
    LoadHeader(descriptor, unit.header_before);
    descriptor.header_changed = unit.header_journaled ? false : unit.header_before.header_changed;
    descriptor.last_allocation_reused = unit.header_before.last_allocation_reused;
  }
  ForgetPositions(fb);
  return status.ok() && journal_file_usable ? Status::Ok() : DamagedJournal();
}

// The journal file can take this unit's records: it holds none of an earlier unit whose
// undo failed (those wait for the replay of the next open).
bool JournalFileUsable(const Fileblock& fb, const SaveModeState& journal) {
  if (journal.file_written) return true;
  uint64_t size = 0;
  return fb.journal.is_open() && fb.journal.file->Size(size).ok() && size <= kRecordsOffset;
}

// The unit's promises, read back from the bytes about to be committed: no page has two
// before-images in a unit (a second would be of a page already changed), and the last
// header record of every descriptor is its header as the unit found it (2).
bool RecordsKeepTheUnitsPromises(const Fileblock& fb, const SaveModeState& journal) {
  std::vector<ParsedRecord> records;
  if (!ParseJournal(fb, journal.records, records).ok()) return false;
  std::unordered_set<PageId, PageIdHash> imaged;
  std::vector<const ParsedRecord*> last_header(fb.descriptors.size(), nullptr);
  for (const ParsedRecord& record : records) {
    if (record.is_page && !imaged.insert(PageId{record.key_number, record.slot}).second) {
      return false;
    }
    if (!record.is_page) last_header[static_cast<size_t>(record.key_number)] = &record;
  }
  for (size_t k = 0; k < last_header.size(); ++k) {
    if (last_header[k] == nullptr) continue;
    if (k >= journal.descriptors.size() || !journal.descriptors[k].touched) return false;
    std::vector<uint8_t> image, expected;
    AppendHeaderRecord(fb, static_cast<int>(k), last_header[k]->image, kNoLink, image);
    AppendHeaderRecord(fb, static_cast<int>(k), journal.descriptors[k].header_before, kNoLink,
                       expected);
    if (image != expected) return false;
  }
  return true;
}

}  // namespace

void BeginSaveOperation(Fileblock& fb, int key_number) {
  if (!fb.save_mode) return;
  SaveModeState& journal = fb.save_state;
  // A call outside a unit is a unit of its own.
  if (!journal.active || journal.depth == 0) {
    journal = SaveModeState{};
    journal.active = true;
  }
  journal.key_number = key_number;
  if (key_number < 0 || static_cast<size_t>(key_number) >= fb.descriptors.size()) return;
  if (journal.descriptors.size() < fb.descriptors.size()) {
    journal.descriptors.resize(fb.descriptors.size());
  }
  UnitDescriptor& unit = journal.descriptors[static_cast<size_t>(key_number)];
  if (!unit.touched) {
    unit.touched = true;
    unit.header_before = fb.descriptors[static_cast<size_t>(key_number)];
  }
}

Status JournalPage(Fileblock& fb, const PageRef& page) {
  if (!Journaling(fb) || !page) return Status::Ok();
  SaveModeState& journal = fb.save_state;
  const PageId id{PageKeyNumberOf(page), PageNumberOf(page)};
  if (!InRange(id.key_number, 1, fb.index_count)) return Status(kErrBadKeyNumber);
  if (FindJournaled(journal, id) != nullptr) return Status::Ok();
  // A page in a tree holds at least one item; an empty one cannot be journaled (its
  // record type would be 0) and means the index is damaged.
  if (page->count < 1 || page->count > kPageCapacity) return Status(kErrDamaged);
  // A unit that outgrew what a replay reads back fails here, and is undone.
  if (journal.records.size() + kPageRecordFixed + kPageCapacity * (kMaxKeyLength + 9u) >
      kLargestJournal) {
    return Status(kErrUnitUndone);
  }
  std::vector<uint8_t> disk;
  EncodePage(*page, fb.descriptors[id.key_number].key_length, disk);
  std::vector<uint8_t>& out = journal.records;
  uint8_t head[6];
  PutU16(head, page->count);
  PutU16(head + 2, static_cast<uint16_t>(id.key_number));
  PutU16(head + 4, static_cast<uint16_t>(static_cast<uint32_t>(page->left_child) >> 16));
  out.insert(out.end(), head, head + 6);
  out.insert(out.end(), disk.begin() + 6, disk.end());
  uint8_t tail[8];
  PutI32(tail, id.page_no);
  PutI32(tail + 4, page->left_child);
  out.insert(out.end(), tail, tail + 8);
  journal.journaled_pages.emplace(id, out.size());
  SetPageJournaled(page, true);
  return Status::Ok();
}

Status JournalHeader(Fileblock& fb, int32_t link) {
  if (!Journaling(fb) || Current(fb).header_journaled) return Status::Ok();
  // A header damaged in the file would be an image the replay refuses: the operation
  // fails instead, as one that meets the damage in the chain or the tree does.
  if (!HeaderImageInRange(fb, fb.save_state.key_number, Current(fb).header_before)) {
    return Status(kErrDamaged);
  }
  JournalImage(fb, Current(fb).header_before, link);
  return Status::Ok();
}

Status JournalPageAllocated(Fileblock& fb, const PageRef& page) {
  if (!Journaling(fb) || !page) return Status::Ok();
  SaveModeState& journal = fb.save_state;
  const PageId id{journal.key_number, PageNumberOf(page)};
  // Freed by this unit and taken again: what restores it is in the journal already.
  if (FindJournaled(journal, id) != nullptr) return Status::Ok();
  // A new page has no before-image worth keeping: replay restores the header instead.
  journal.journaled_pages.emplace(id, 0);
  if (!fb.descriptors[static_cast<size_t>(id.key_number)].last_allocation_reused) {
    return JournalHeader(fb, kNoLink);
  }
  STORE_RETURN_IF_ERROR(JournalSlotTaken(fb, id.page_no));
  journal.journaled_pages[id] = journal.records.size();
  SetPageJournaled(page, true);
  return Status::Ok();
}

Status JournalRecordTaken(Fileblock& fb, int32_t ref) {
  if (!Journaling(fb)) return Status::Ok();
  return JournalSlotTaken(fb, ref);
}

Status JournalRecordRelease(Fileblock& fb, int32_t ref) {
  if (!Journaling(fb)) return Status::Ok();
  // The header image first, as RecordRemove always journals it; then the record's
  // DeletedLink of 0, with the header image once more as the last word. A record the
  // unit added itself was no record before it: its slot gets back what it had then
  // from the record that journaled its taking, and must not be made to look live.
  STORE_RETURN_IF_ERROR(JournalHeader(fb, kNoLink));
  if (ref >= 1 && fb.save_state.taken_slots.count(ref) == 0) JournalSlotLink(fb, ref, 0);
  return Status::Ok();
}

Status JournalCommit(Fileblock& fb) {
  SaveModeState& journal = fb.save_state;
  if (!Journaling(fb) || journal.committed == journal.records.size()) {
    ClearJournaledFlags(fb);
    return Status::Ok();
  }
  STORE_CHECK(RecordsKeepTheUnitsPromises(fb, journal));
  if (!fb.journal.is_open()) return Status(kErrInvalidHandle);
  File& file = *fb.journal.file;
  if (!journal.file_written) {
    // Between units the journal is empty; records left in it belong to an earlier unit
    // whose undo failed, and must wait for the replay of the next open.
    uint64_t size = 0;
    STORE_RETURN_IF_ERROR(file.Size(size));
    if (size > kRecordsOffset) return DamagedJournal();
    journal.file_written = true;
  }
  // One write for the whole batch (3).
  std::span<const uint8_t> batch(journal.records);
  STORE_RETURN_IF_ERROR(
      file.WriteAt(kRecordsOffset + journal.committed, batch.subspan(journal.committed)));
  STORE_RETURN_IF_ERROR(file.Commit());
  journal.committed = journal.records.size();
  ClearJournaledFlags(fb);
  return Status::Ok();
}

bool JournalAllowsWrite(const Fileblock& fb, PageId page) {
  if (!Journaling(fb)) return true;
  const size_t* restorable_at = FindJournaled(fb.save_state, page);
  return restorable_at != nullptr && *restorable_at <= fb.save_state.committed;
}

bool JournalCommitted(const Fileblock& fb) {
  return !Journaling(fb) || fb.save_state.committed == fb.save_state.records.size();
}

Status JournalFinish(Fileblock& fb, Status result, int16_t undone_error) {
  if (!Journaling(fb)) return result;
  const SaveModeState journal = std::exchange(fb.save_state, SaveModeState{});
  // Only an ok result is a success: the callers give "entry present" and "entry not
  // found" after this step, so any error that reaches it, of whatever kind, left the
  // unit half done.
  if (result.ok()) {
    if (!journal.file_written) return result;
    if (EmptyJournalFile(fb).ok()) return result;
    // The changes are on the device, but so are their before-images: a later open
    // would undo them. Undo them now, so that what the caller is told stays true.
  }
  // Records of an earlier unit still in the file (its undo failed) stay there for the
  // next open; this unit is then undone in memory only and reports kErrReplayFailed.
  Status undo = UndoOperation(fb, journal, JournalFileUsable(fb, journal));
  return undo.ok() ? Status(undone_error) : undo;
}

Status JournalAbandon(Fileblock& fb, int16_t undone_error) {
  if (!Journaling(fb)) return Status(undone_error);
  SaveModeState journal = std::exchange(fb.save_state, SaveModeState{});
  // The unit stays open, undone, until its SaveUnitEnd.
  fb.save_state.active = true;
  fb.save_state.depth = journal.depth;
  fb.save_state.failed = true;
  Status undo = UndoOperation(fb, journal, JournalFileUsable(fb, journal));
  return undo.ok() ? Status(undone_error) : undo;
}

namespace {

// The unit of a change the replay finishes (JournalReplay): it continues the replayed
// unit, whose records stay in the journal ahead of its own, so the pages and headers
// they restore count as journaled already.
void ResumeReplayedUnit(Fileblock& fb, std::span<const uint8_t> bytes, const std::vector<ParsedRecord>& records) {
  SaveModeState& unit = fb.save_state;
  unit = SaveModeState{};
  unit.active = true;
  unit.depth = 1;
  unit.resumed = true;
  unit.records.assign(bytes.begin(), bytes.end());
  unit.committed = unit.records.size();
  unit.file_written = true;
  unit.descriptors.resize(fb.descriptors.size());
  for (const ParsedRecord& record : records) {
    if (record.is_page) {
      unit.journaled_pages.emplace(PageId{record.key_number, record.slot}, unit.committed);
      continue;
    }
    // The replayed headers are the unit's headers as it found them (2).
    UnitDescriptor& descriptor = unit.descriptors[static_cast<size_t>(record.key_number)];
    descriptor.touched = true;
    descriptor.header_before = fb.descriptors[static_cast<size_t>(record.key_number)];
    descriptor.header_journaled = true;
  }
}

// Runs finish as that unit and writes it through: the records after the replayed ones
// committed first, then every page and header, the index file committed. It takes no
// UpdateFlag (the journal keeps it whole), and the fileblock is clean after it. A failure
// undoes the unit from its records, the replayed ones with them, which leaves the files
// as the replay left them and the journal file as it is: kErrUnitUndone, or
// kErrReplayFailed when the undo failed too.
Status FinishReplayedUnit(Fileblock& fb, std::span<const uint8_t> bytes, const std::vector<ParsedRecord>& records,
                          const ReplayFinish& finish) {
  const bool save_mode = fb.save_mode;
  fb.save_mode = true;
  ResumeReplayedUnit(fb, bytes, records);
  Status status = finish();
  if (status.ok()) status = JournalCommit(fb);
  if (status.ok()) status = FlushPages(fb, false);
  for (int k = 1; status.ok() && k <= fb.index_count; ++k) {
    if (fb.index_descriptor(k).header_changed) status = WriteIndexHeader(fb, k);
  }
  if (status.ok() && fb.index.is_open()) status = fb.index.file->Commit();
  if (!status.ok()) {
    if (fb.save_state.failed) {
      // A call of the unit failed and undid it already (its undo's verdict stands).
      if (status.code() != kErrReplayFailed) status = Status(kErrUnitUndone);
    } else {
      const Status undone = UndoOperation(fb, fb.save_state, true);
      status = undone.ok() ? Status(kErrUnitUndone) : undone;
    }
    DiscardPages(fb);
    RecountSlots(fb);
  }
  fb.save_state = SaveModeState{};
  fb.save_mode = save_mode;
  fb.modified = false;
  ForgetPositions(fb);
  return status;
}

}  // namespace

Status JournalReplay(Fileblock& fb, const ReplayCheck& check) {
  fb.save_state = SaveModeState{};
  if (!fb.journal.is_open()) return DamagedJournal();
  DiscardPages(fb);
  File& file = *fb.journal.file;
  uint64_t size = 0;
  if (!file.Size(size).ok() || size > kLargestJournal) return DamagedJournal();
  if (size <= kRecordsOffset) return Status::Ok();
  std::vector<uint8_t> bytes(size - kRecordsOffset);
  if (!file.ReadAt(kRecordsOffset, bytes).ok()) return DamagedJournal();
  std::vector<ParsedRecord> records;
  STORE_RETURN_IF_ERROR(ParseJournal(fb, bytes, records));
  if (!ApplyRecords(fb, records).ok()) return DamagedJournal();
  RecountSlots(fb);
  ForgetPositions(fb);
  // The check runs on the restored files while the journal still holds its records, so
  // that a power cut before its verdict is on the device replays and checks again.
  Status checked = Status::Ok();
  if (check) {
    std::vector<NamedEntry> named;
    for (const ParsedRecord& record : records) {
      if (!record.is_page) continue;
      IndexPage page;
      const int key_length = fb.descriptors[static_cast<size_t>(record.key_number)].key_length;
      if (!DecodePage(record.page_bytes, key_length, page).ok()) continue;
      for (int k = 1; k <= page.count; ++k) {
        named.push_back(NamedEntry{record.key_number, page.Item(k).ref,
                                   std::string(page.Item(k).Key())});
      }
    }
    ReplayFinish finish, unfinished;
    checked = check(named, finish, unfinished);
    if (checked.ok() && finish) {
      const Status finished = FinishReplayedUnit(fb, bytes, records, finish);
      if (finished.code() == kErrReplayFailed) return DamagedJournal();  // replayed again next time
      if (!finished.ok()) checked = unfinished ? unfinished() : Status(kErrNotClosed);
    }
    if (checked.code() == kErrReplayFailed) return checked;
  }
  if (!EmptyJournalFile(fb).ok()) return DamagedJournal();
  return checked;
}

}  // namespace store
