// Slot allocation for the data file (descriptor 0) and the index pages (descriptors 1..n).
//
// The deleted chain is trusted only as far as it can be checked: a head or a link outside
// 1..SlotsUsed, or a chain head while FreeCount is 0, is a damaged file (kErrDamaged) and
// nothing is changed. A live record's DeletedLink is 0, so a chain that loops
// back into a reused slot stops there instead of handing out a live slot twice.
#include "store/internal/slots.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "store/byte_order.h"
#include "store/internal/save_unit.h"

namespace store {
namespace {

File& FileOf(Fileblock& fb, int descriptor) {
  return descriptor == 0 ? *fb.data.file : *fb.index.file;
}

bool InRange(const StoreDescriptor& d, int64_t slot) {
  return slot >= 1 && slot <= static_cast<int64_t>(d.slots_used);
}

}  // namespace

// Where the file ends at the first new slot, it is lengthened (the new bytes read as
// zeros) instead of written with zeros that the pages then overwrite; a file that already
// reaches past it (left longer by a failed operation) has those slots' old bytes zeroed,
// as every unused region must be.
Status ExtendIndexFile(Fileblock& fb, uint32_t slots) {
  if (slots <= fb.slot_count) return Status::Ok();
  if (slots <= fb.zeroed_to) {  // lengthened ahead: the slots are there, zero
    fb.slot_count = slots;
    return Status::Ok();
  }
  const uint32_t target =
      fb.lengthen_ahead ? std::max(slots, std::min<uint32_t>(slots + kLengthenAheadSlots, INT32_MAX)) : slots;
  const uint64_t at = (static_cast<uint64_t>(std::max(fb.slot_count, fb.zeroed_to)) + 1) * fb.slot_size;
  const uint64_t end = (static_cast<uint64_t>(target) + 1) * fb.slot_size;
  uint64_t size = 0;
  STORE_RETURN_IF_ERROR(fb.index.file->Size(size));
  if (size > at) {
    constexpr uint64_t kPiece = 1 << 20;
    const std::vector<uint8_t> zeros(static_cast<size_t>(std::min(kPiece, std::min(size, end) - at)), 0);
    for (uint64_t offset = at; offset < std::min(size, end); offset += zeros.size()) {
      const uint64_t n = std::min<uint64_t>(zeros.size(), std::min(size, end) - offset);
      STORE_RETURN_IF_ERROR(
          fb.index.file->WriteAt(offset, std::span<const uint8_t>(zeros.data(), static_cast<size_t>(n))));
    }
  }
  if (size < end) STORE_RETURN_IF_ERROR(fb.index.file->Truncate(end));
  fb.slot_count = slots;
  fb.zeroed_to = target > slots ? target : 0;
  return Status::Ok();
}

LengthenAhead::LengthenAhead(Fileblock& fb) : fb_(fb) {
  if (fb_.lengthen_ahead || !fb_.index.is_open() || !fb_.index.file->Size(size_before_).ok()) return;
  fb_.lengthen_ahead = true;
  active_ = true;
}

LengthenAhead::~LengthenAhead() {
  if (!active_) return;
  fb_.lengthen_ahead = false;
  if (fb_.zeroed_to > fb_.slot_count) {
    const uint64_t end = std::max(size_before_, (static_cast<uint64_t>(fb_.slot_count) + 1) * fb_.slot_size);
    (void)fb_.index.file->Truncate(end);
  }
  fb_.zeroed_to = 0;
}

uint64_t SlotPosition(const Fileblock& fb, int descriptor, int32_t slot) {
  uint64_t n = static_cast<uint64_t>(static_cast<uint32_t>(slot));
  if (descriptor == 0) return n * fb.descriptors[0].size;
  return n * fb.slot_size + fb.descriptors[descriptor].key_offset;
}

Status AllocateSlot(Fileblock& fb, int descriptor, int32_t& slot) {
  StoreDescriptor& d = fb.descriptors[descriptor];
  if (d.first_free != -1) {
    if (!InRange(d, d.first_free) || d.free_count == 0) return Status(kErrDamaged);
    int32_t link = 0;
    if (descriptor != 0 && HeldPageLink(fb, descriptor, d.first_free, link)) {
      TakeHeldPage(fb, descriptor, d.first_free);  // freed by this unit: its link not yet written
    } else {
      uint8_t link_bytes[4];
      STORE_RETURN_IF_ERROR(
          FileOf(fb, descriptor).ReadAt(SlotPosition(fb, descriptor, d.first_free), link_bytes));
      link = GetI32(link_bytes);
    }
    if (link != -1 && !InRange(d, link)) return Status(kErrDamaged);
    slot = d.first_free;
    d.first_free = link;
    --d.free_count;
    d.last_allocation_reused = true;
    d.header_changed = true;
    return Status::Ok();
  }
  return AppendSlot(fb, descriptor, slot);
}

Status AppendSlot(Fileblock& fb, int descriptor, int32_t& slot) {
  StoreDescriptor& d = fb.descriptors[descriptor];
  if (d.slots_used >= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    return Status(kErrDamaged);
  }
  uint32_t next = d.slots_used + 1;
  if (descriptor != 0 && next > fb.slot_count) STORE_RETURN_IF_ERROR(ExtendIndexFile(fb, next));
  d.slots_used = next;
  d.last_allocation_reused = false;
  d.header_changed = true;
  slot = static_cast<int32_t>(next);
  return Status::Ok();
}

Status ReleaseSlot(Fileblock& fb, int descriptor, int32_t slot) {
  StoreDescriptor& d = fb.descriptors[descriptor];
  if (!InRange(d, slot)) return Status(kErrDamaged);
  uint8_t link_bytes[4];
  PutI32(link_bytes, d.first_free);
  STORE_RETURN_IF_ERROR(FileOf(fb, descriptor).WriteAt(SlotPosition(fb, descriptor, slot), link_bytes));
  d.first_free = slot;
  ++d.free_count;
  d.header_changed = true;
  return Status::Ok();
}

Status ReleaseSlotHeld(Fileblock& fb, int descriptor, int32_t slot, int32_t& link) {
  StoreDescriptor& d = fb.descriptors[descriptor];
  if (!InRange(d, slot)) return Status(kErrDamaged);
  link = d.first_free;
  d.first_free = slot;
  ++d.free_count;
  d.header_changed = true;
  return Status::Ok();
}

}  // namespace store
