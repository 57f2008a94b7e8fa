// The public bulk-load calls: the edge (and the write lock of shared operation), the
// work in internal/bulk_load.h.
#include "store/isam.h"
#include "store/bulk_load.h"
#include "store/internal/api_edge.h"
#include "store/internal/bulk_load.h"
#include "store/internal/station_file.h"
#include "store/internal/stations.h"

void BulkLoadBegin(Fileblock* handle, BulkRepeatedKey repeated, BulkRefusedProc refused) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  store::Fileblock& fb = *handle;
  // Shared: the load holds the write lock until its finish.
  if (fb.shared != nullptr && fb.bulk_load == nullptr && !fb.shared->bulk_write) {
    // Records whether this call obtained the write lock, so that a failed begin gives back only a
    // lock it took itself and leaves one held from before in place.
    bool took = false;
    store::Status status = store::EnterCall(fb, store::Access::kWrite, -1, took);
    // EnterCall can succeed without taking the lock; the load needs it beyond this one call, so it
    // is then acquired explicitly, with kErrLockedElsewhere as the error if that is refused.
    if (status.ok() && !took) {
      status = store::AcquireLock(fb, store::HeldLock::kWrite, store::kWritePatienceMicros,
                                  store::kErrLockedElsewhere);
      took = status.ok();
    }
    if (status.ok()) status = store::BeginBulkLoad(fb, repeated, std::move(refused));
    if (status.ok()) {
      // From here the lock belongs to the load: BulkLoadFinish releases it when it sees this flag,
      // and a second begin is kept out of this branch by it.
      fb.shared->bulk_write = true;
    } else if (took) {
      (void)store::ReleaseLock(fb, store::HeldLock::kWrite);
    }
    call.Finish(status, handle);
    return;
  }
  call.Finish(store::BeginBulkLoad(fb, repeated, std::move(refused)), handle);
}

void BulkLoadRecord(Fileblock* handle, RecordRef& ref, std::span<const uint8_t> record,
                    std::span<const std::string_view> keys) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  // The slot number goes through a local, so a refused record leaves the caller's ref untouched.
  RecordRef added = 0;
  const store::Status status = store::AddBulkRecord(*handle, added, record, keys);
  if (status.ok()) ref = added;
  call.Finish(status, handle);
}

void BulkLoadFinish(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  // The finish writes the indexes, so it must run before the lock is released. The release below
  // happens even when the finish fails; otherwise other stations would stay locked out.
  store::Status status = store::FinishBulkLoad(*handle);
  if (handle->shared != nullptr && handle->shared->bulk_write) {
    handle->shared->bulk_write = false;
    store::Status released = store::ReleaseLock(*handle, store::HeldLock::kWrite);
    // The load's own error takes precedence; a failed release is reported only when the load
    // itself succeeded.
    if (status.ok()) status = released;
  }
  call.Finish(status, handle);
}

void BulkLoadStatus(Fileblock* handle, BulkLoadState& state) {
  store::CallScope call;
  // Cleared before the handle check, so a refused call gives zeros and not the figures of an
  // earlier load.
  state = BulkLoadState{};
  if (!call.CheckHandle(handle)) return;
  const store::BulkLoadTally& tally = handle->bulk_tally;
  state.taken = static_cast<int32_t>(tally.taken);
  state.refused = static_cast<int32_t>(tally.refused);
  state.stored = static_cast<int32_t>(tally.stored);
  state.failed = tally.failed;
  state.failedFile = tally.failed_file;
  call.Finish(store::Status::Ok(), handle);
}
