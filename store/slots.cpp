// Slot allocation for the data file (descriptor 0) and the index pages (descriptors 1..n).
//
// The deleted chain of each descriptor is a stack threaded through the freed slots: a
// freed slot's first 4 bytes hold the next freed slot, -1 at the end. The index file grows
// one zero-filled IndexSlot at a time, shared by all indexes: the first index to need
// slot p appends it; the others find it there.
#include "store/slots.h"

#include <array>
#include <vector>

#include "store/byte_order.h"

namespace store {
namespace {

File* FileOf(Fileblock& fb, int descriptor) {
  OpenFile& f = descriptor == 0 ? fb.data : fb.index;
  return f.file.get();
}

}  // namespace

uint64_t SlotPosition(const Fileblock& fb, int descriptor, int32_t slot) {
  if (descriptor == 0) {
    return static_cast<uint64_t>(slot) * fb.descriptors[0].size;
  }
  return static_cast<uint64_t>(slot) * fb.slot_size + fb.descriptors[descriptor].key_offset;
}

Status AllocateSlot(Fileblock& fb, int descriptor, int32_t& slot) {
  StoreDescriptor& d = fb.descriptors[descriptor];
  File* file = FileOf(fb, descriptor);
  if (file == nullptr) return Status(kErrInvalidHandle);
  d.header_changed = true;
  if (d.first_free != -1) {
    // A link outside the slots ever used is a damaged chain; following it would hand out
    // a slot that does not exist or is in use.
    if (d.first_free < 1 || static_cast<uint32_t>(d.first_free) > d.slots_used) {
      return Status(kErrNotClosed);
    }
    std::array<uint8_t, 4> link;
    STORE_RETURN_IF_ERROR(file->ReadAt(SlotPosition(fb, descriptor, d.first_free), link));
    int32_t next = GetI32(link.data());
    if (next != -1 && (next < 1 || static_cast<uint32_t>(next) > d.slots_used)) {
      return Status(kErrNotClosed);
    }
    slot = d.first_free;
    d.first_free = next;
    if (d.free_count > 0) --d.free_count;
    d.last_allocation_reused = true;
    return Status::Ok();
  }
  d.last_allocation_reused = false;
  uint32_t next_slot = d.slots_used + 1;
  if (next_slot > static_cast<uint32_t>(INT32_MAX)) return Status(kErrOs);
  if (descriptor != 0 && next_slot > fb.slot_count) {
    std::vector<uint8_t> zeros(fb.slot_size, 0);
    STORE_RETURN_IF_ERROR(
        file->WriteAt(static_cast<uint64_t>(fb.slot_count + 1) * fb.slot_size, zeros));
    ++fb.slot_count;
  }
  d.slots_used = next_slot;
  slot = static_cast<int32_t>(next_slot);
  return Status::Ok();
}

Status ReleaseSlot(Fileblock& fb, int descriptor, int32_t slot) {
  StoreDescriptor& d = fb.descriptors[descriptor];
  File* file = FileOf(fb, descriptor);
  if (file == nullptr) return Status(kErrInvalidHandle);
  if (slot < 1 || static_cast<uint32_t>(slot) > d.slots_used) return Status(kErrNotClosed);
  d.header_changed = true;
  std::array<uint8_t, 4> link;
  PutI32(link.data(), d.first_free);
  STORE_RETURN_IF_ERROR(file->WriteAt(SlotPosition(fb, descriptor, slot), link));
  d.first_free = slot;
  ++d.free_count;
  return Status::Ok();
}

}  // namespace store
