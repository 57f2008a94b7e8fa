// The data file: an array of RecordLength-byte slots. Slot 0 holds the DataHeader in its
// first 21 bytes and zeros after it; slot n ≥ 1 holds record n.
//
//   DataHeader
//   OFFSET SIZE FIELD
//        0    4 FirstFree     most recently deleted slot, -1 when none
//        4    4 FreeCount     slots on the deleted chain
//        8    4 SlotsUsed     highest slot ever allocated
//       12    4 RecordLength  bytes per slot, 21..65,535
//       16    4 index count   0..100, signed; readers use the low byte
//       20    1 UpdateFlag    1 while a fileblock outside Save mode has unsaved changes
//
// The first 4 bytes of every slot (DeletedLink) are 0 in a live record and link the
// deleted chain in a freed one (slots.h).
//
// Invariants kept here:
//  (1) Outside Save mode, UpdateFlag 1 is on the device before any change of the
//      fileblock reaches a file, and stays there until flush or close has written and
//      committed every change (then the header with UpdateFlag 0 is written).
//  (2) A failed record write leaves the in-memory counters as they were.
//  (3) In Save mode the header image is journaled and the journal committed before the
//      record or the chain changes; the journal is emptied only after the header is on
//      the device, or replayed when anything failed. Inside a unit (save_unit.h) the
//      record and link writes wait for the unit's end, which keeps the same order.
#include "store/internal/data_file.h"

#include <vector>

#include "store/byte_order.h"
#include "store/internal/index_file.h"
#include "store/internal/journal.h"
#include "store/internal/save_unit.h"
#include "store/internal/slots.h"

namespace store {
namespace {

Status WriteDataHeaderWithFlag(Fileblock& fb, uint8_t flag) {
  StoreDescriptor& data = fb.data_descriptor();
  auto bytes = EncodeDataHeader(data, fb.index_count, flag);
  STORE_RETURN_IF_ERROR(fb.data.file->WriteAt(0, bytes));
  data.header_changed = false;
  return Status::Ok();
}

void RestoreCounters(StoreDescriptor& data, const StoreDescriptor& before) {
  data.first_free = before.first_free;
  data.free_count = before.free_count;
  data.slots_used = before.slots_used;
}

// The end of a journaled record operation: header to the device, then the journal
// emptied (or replayed when anything failed).
Status FinishSaveOperation(Fileblock& fb, Status result, int16_t undone_error) {
  Status written = Status::Ok();
  if (fb.data_descriptor().header_changed) written = WriteDataHeaderWithFlag(fb, 0);
  if (written.ok()) written = fb.data.file->Commit();
  if (result.ok()) result = written;
  return JournalFinish(fb, result, undone_error);
}

Status CheckLength(const Fileblock& fb, size_t size) {
  return size < fb.descriptors[0].size ? Status(kErrRecordTooShort) : Status::Ok();
}

// RecordInsert inside a unit: the slot taken and journaled now, the record written at
// the unit's end.
Status InsertRecordInUnit(Fileblock& fb, int32_t& ref, std::span<const uint8_t> record) {
  BeginSaveOperation(fb, 0);
  StoreDescriptor& data = fb.data_descriptor();
  // A slot the unit released itself is given back by its DeletedLink alone on an undo,
  // so the record it holds must stay: take a new slot instead.
  const bool released_here =
      data.first_free != -1 && fb.save_state.released_slots.count(data.first_free) != 0;
  int32_t slot = 0;
  Status status = released_here ? AppendSlot(fb, 0, slot) : AllocateSlot(fb, 0, slot);
  if (status.ok()) status = JournalRecordTaken(fb, slot);
  if (status.ok()) HoldDataWrite(fb, slot, record, {});
  STORE_RETURN_IF_ERROR(EndCallInUnit(fb, status, kErrInsertUndone));
  fb.save_state.taken_slots.insert(slot);
  ref = slot;
  return Status::Ok();
}

Status RemoveRecordInUnit(Fileblock& fb, int32_t ref) {
  BeginSaveOperation(fb, 0);
  Status status = JournalRecordRelease(fb, ref);
  int32_t link = 0;
  if (status.ok()) status = ReleaseSlotHeld(fb, 0, ref, link);
  if (status.ok()) {
    uint8_t bytes[4];
    PutI32(bytes, link);
    HoldDataWrite(fb, ref, bytes, {});
    fb.save_state.released_slots.insert(ref);
  }
  return EndCallInUnit(fb, status, kErrRemoveUndone);
}

// A rewrite inside a unit waits for its end, after the index changes (save_unit.h); the
// record's old bytes stay in memory for an undo.
Status RewriteRecordInUnit(Fileblock& fb, int32_t ref, std::span<const uint8_t> record) {
  std::vector<uint8_t> before;
  if (RewriteNeedsBefore(fb, ref)) {
    before.resize(record.size());
    STORE_RETURN_IF_ERROR(
        EndCallInUnit(fb, fb.data.file->ReadAt(SlotPosition(fb, 0, ref), before), kErrUnitUndone));
  }
  HoldDataWrite(fb, ref, record, std::move(before));
  return Status::Ok();
}

}  // namespace

std::array<uint8_t, kDataHeaderSize> EncodeDataHeader(const StoreDescriptor& data, int index_count,
                                                      uint8_t update_flag) {
  std::array<uint8_t, kDataHeaderSize> bytes{};
  PutI32(&bytes[0], data.first_free);
  PutU32(&bytes[4], data.free_count);
  PutU32(&bytes[8], data.slots_used);
  PutU32(&bytes[12], data.size);
  PutI32(&bytes[16], index_count);
  bytes[20] = update_flag;
  return bytes;
}

uint8_t DecodeDataHeader(std::span<const uint8_t, kDataHeaderSize> bytes, StoreDescriptor& data,
                         int32_t& index_count) {
  data.first_free = GetI32(&bytes[0]);
  data.free_count = GetU32(&bytes[4]);
  data.slots_used = GetU32(&bytes[8]);
  data.size = GetU32(&bytes[12]);
  index_count = bytes[16];
  return bytes[20];
}

Status WriteDataHeader(Fileblock& fb) { return WriteDataHeaderWithFlag(fb, 0); }

Status FirstChange(Fileblock& fb) {
  if (fb.modified) return Status::Ok();
  if (!fb.save_mode) {
    // Committed at once (invariant 1): an UpdateFlag lost in a power cut would let a
    // half-written fileblock pass for a clean one. Nothing of this session is written
    // before it, so the flag's own bytes are all that must reach the device now.
    const uint8_t one = 1;
    STORE_RETURN_IF_ERROR(fb.data.file->WriteAtDurably(kUpdateFlagOffset, std::span(&one, 1)));
  }
  fb.modified = true;
  return Status::Ok();
}

Status WriteChangedHeaders(Fileblock& fb) {
  for (int k = 1; k <= fb.index_count; ++k) {
    if (fb.index_descriptor(k).header_changed) STORE_RETURN_IF_ERROR(WriteIndexHeader(fb, k));
  }
  if (fb.data_descriptor().header_changed) {
    STORE_RETURN_IF_ERROR(WriteDataHeaderWithFlag(fb, fb.modified && !fb.save_mode ? 1 : 0));
  }
  return Status::Ok();
}

Status InsertRecord(Fileblock& fb, int32_t& ref, std::span<const uint8_t> source) {
  STORE_RETURN_IF_ERROR(CheckLength(fb, source.size()));
  STORE_RETURN_IF_ERROR(UnitTakesChanges(fb));
  STORE_RETURN_IF_ERROR(FirstChange(fb));
  StoreDescriptor& data = fb.data_descriptor();
  const StoreDescriptor before = data;
  const auto record = source.first(data.size);
  if (InSaveUnit(fb)) return InsertRecordInUnit(fb, ref, record);
  int32_t slot = 0;

  if (!fb.save_mode) {
    STORE_RETURN_IF_ERROR(AllocateSlot(fb, 0, slot));
    Status written = fb.data.file->WriteAt(SlotPosition(fb, 0, slot), record);
    if (!written.ok()) {
      RestoreCounters(data, before);
      return written;
    }
    ref = slot;
    return Status::Ok();
  }

  BeginSaveOperation(fb, 0);
  Status result = AllocateSlot(fb, 0, slot);
  if (result.ok()) {
    result = JournalRecordTaken(fb, slot);
    if (result.ok()) result = JournalCommit(fb);
    if (result.ok()) result = fb.data.file->WriteAt(SlotPosition(fb, 0, slot), record);
    if (!result.ok()) RestoreCounters(data, before);
  }
  result = FinishSaveOperation(fb, result, kErrInsertUndone);
  if (result.ok()) ref = slot;
  return result;
}

Status ReadRecord(Fileblock& fb, int32_t ref, std::span<uint8_t> dest) {
  STORE_RETURN_IF_ERROR(CheckLength(fb, dest.size()));
  if (ref <= 0) return Status(kErrShortRead);
  const auto out = dest.first(fb.data_descriptor().size);
  if (HoldsDataWrites(fb)) return ReadThroughUnit(fb, ref, out);
  return fb.data.file->ReadAt(SlotPosition(fb, 0, ref), out);
}

Status RewriteRecord(Fileblock& fb, int32_t ref, std::span<const uint8_t> source) {
  StoreDescriptor& data = fb.data_descriptor();
  if (ref <= 0 || static_cast<uint32_t>(ref) > data.slots_used) return Status(kErrRewriteZero);
  STORE_RETURN_IF_ERROR(CheckLength(fb, source.size()));
  STORE_RETURN_IF_ERROR(UnitTakesChanges(fb));
  // A rewrite marks the fileblock unclean too: the caller changes the record's keys
  // next, and a program stopped in between must not leave a fileblock that looks clean.
  STORE_RETURN_IF_ERROR(FirstChange(fb));
  if (InSaveUnit(fb)) return RewriteRecordInUnit(fb, ref, source.first(data.size));
  STORE_RETURN_IF_ERROR(fb.data.file->WriteAt(SlotPosition(fb, 0, ref), source.first(data.size)));
  if (fb.save_mode) STORE_RETURN_IF_ERROR(fb.data.file->Commit());
  return Status::Ok();
}

Status RemoveRecord(Fileblock& fb, int32_t ref) {
  StoreDescriptor& data = fb.data_descriptor();
  if (ref <= 0 || static_cast<uint32_t>(ref) > data.slots_used) return Status(kErrRemoveZero);
  STORE_RETURN_IF_ERROR(UnitTakesChanges(fb));
  STORE_RETURN_IF_ERROR(FirstChange(fb));
  if (!fb.save_mode) return ReleaseSlot(fb, 0, ref);
  if (InSaveUnit(fb)) return RemoveRecordInUnit(fb, ref);

  BeginSaveOperation(fb, 0);
  // Releasing the slot overwrites the record's DeletedLink; the journal must be able to
  // give it back its 0, or an undone removal leaves a live record that looks deleted.
  Status result = JournalRecordRelease(fb, ref);
  if (result.ok()) result = JournalCommit(fb);
  if (result.ok()) result = ReleaseSlot(fb, 0, ref);
  return FinishSaveOperation(fb, result, kErrRemoveUndone);
}

}  // namespace store
