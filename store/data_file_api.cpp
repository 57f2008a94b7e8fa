// The public record calls: argument checks and result at the edge, work in data_file.cpp
// (and sectioned_record.cpp for the chains of sections).
#include "store/isam.h"
#include "store/byte_order.h"
#include "store/sectioned_read.h"
#include "store/internal/api_edge.h"
#include "store/internal/data_file.h"
#include "store/internal/deleted_slots.h"
#include "store/internal/sectioned_record.h"
#include "store/internal/station_file.h"

// A deleted slot is used before a new one, so refs need not rise from one insert to the next. The
// record calls pass 0 to SharedCall where the key operations pass their key number.
void RecordInsert(Fileblock* handle, RecordRef& ref, std::span<const uint8_t> source) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  call.Finish(store::SharedCall(*handle, store::Access::kWrite, 0,
                                [&] { return store::InsertRecord(*handle, ref, source); }),
              handle);
}

void RecordRead(Fileblock* handle, RecordRef ref, std::span<uint8_t> dest) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  call.Finish(store::SharedCall(*handle, store::Access::kRead, 0,
                                [&] { return store::ReadRecord(*handle, ref, dest); }),
              handle);
}

void RecordRewrite(Fileblock* handle, RecordRef ref, std::span<const uint8_t> source) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  call.Finish(store::SharedCall(*handle, store::Access::kWrite, 0,
                                [&] { return store::RewriteRecord(*handle, ref, source); }),
              handle);
}

// The slot is not cut out of the file: it counts as deleted, joins the chain that DeletedChain
// lists and waits for a later insert.
void RecordRemove(Fileblock* handle, RecordRef ref) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  call.Finish(store::SharedCall(*handle, store::Access::kWrite, 0,
                                [&] { return store::RemoveRecord(*handle, ref); }),
              handle);
}

int32_t RecordCount(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return 0;
  uint32_t count = 0;
  call.Finish(store::SharedCall(*handle, store::Access::kRead, 0, [&] {
                const store::StoreDescriptor& data = handle->data_descriptor();
                // Deleted slots still count as used, so they are subtracted: 10 slots used with 3
                // deleted give 7 records. Both figures are read within one shared call, so that
                // they belong together.
                count = data.slots_used - data.free_count;
                return store::Status::Ok();
              }),
              handle);
  return static_cast<int32_t>(count);
}

int32_t DeletedRecordCount(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return 0;
  uint32_t count = 0;
  call.Finish(store::SharedCall(*handle, store::Access::kRead, 0, [&] {
                count = handle->data_descriptor().free_count;
                return store::Status::Ok();
              }),
              handle);
  return static_cast<int32_t>(count);
}

// Answers from the descriptor in memory without a shared call; 0 means the handle was refused.
int32_t RecordLength(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return 0;
  return static_cast<int32_t>(handle->data_descriptor().size);
}

void DeletedChain(Fileblock* handle, std::vector<RecordRef>& slots) {
  store::CallScope call;
  // Emptied before the check, so a refused handle does not leave the slots of an earlier call in
  // the list.
  slots.clear();
  if (!call.CheckHandle(handle)) return;
  const store::StoreDescriptor& data = handle->data_descriptor();
  Fileblock& fb = *handle;
  // Through ReadRecord: a unit's held writes are seen, as its reads see them.
  std::vector<uint8_t> record(data.size);
  // The walk starts at first_free and asks the lambda for each slot's link.
  const store::DeletedSlots deleted(data.first_free, data.slots_used, false,
                                    [&fb, &record](int32_t slot, int32_t& link) {
                                      STORE_RETURN_IF_ERROR(store::ReadRecord(fb, slot, record));
                                      // A deleted slot holds the number of the next one in its
                                      // first four bytes, so the whole record is read just for
                                      // that link.
                                      link = store::GetI32(record.data());
                                      return store::Status::Ok();
                                    });
  // The chain is handed over whatever the status is, so the list can be relied on only when
  // IsamSuccess is true.
  slots.assign(deleted.chain().begin(), deleted.chain().end());
  call.Finish(deleted.status(), handle);
}

void SectionedRead(Fileblock* handle, RecordRef ref, std::span<uint8_t> buffer, uint16_t& length) {
  store::CallScope call;
  // Set before any check, so no failure on the way to the read leaves an old length that would
  // make stale buffer bytes look valid.
  length = 0;
  if (!call.CheckHandle(handle)) return;
  store::Fileblock& fb = *handle;
  // Shared and unlocked: one read lock for the whole chain, so that it is read as one
  // station's last change left it.
  const bool lock = fb.shared != nullptr && fb.shared->station.is_open() &&
                    fb.shared->held == store::HeldLock::kNone;
  store::Status status;
  // When the caller already holds a lock, this call neither takes nor releases one; releasing here
  // would end the caller's lock in the middle of its work.
  if (lock) {
    status = store::AcquireLock(fb, store::HeldLock::kRead, store::kReadPatienceMicros,
                                store::kErrReadLockRefused);
    // Nothing was acquired, so this return needs no release; every later path must go through the
    // one below.
    if (!status.ok()) {
      call.Finish(status, handle);
      return;
    }
  }
  if (fb.shared != nullptr && fb.shared->files_lost) {
    // Sets the status instead of returning, so that a read lock taken above is still released.
    status = store::Status(store::kErrFilesReplaced);
  } else {
    status = store::ReadSectioned(fb, ref, buffer, length);
  }
  if (lock) {
    const store::Status released = store::ReleaseLock(fb, store::HeldLock::kRead);
    // A failed release replaces the result of the read, so the call can fail although buffer and
    // length have been filled.
    if (!released.ok()) status = released;
  }
  call.Finish(status, handle);
}
