// The public calls of shared operation (internal/stations.h does the work). On a
// fileblock not opened shared every request is accepted and has no effect.
#include "store/isam.h"
#include "store/internal/api_edge.h"
#include "store/internal/engine.h"
#include "store/internal/station_file.h"
#include "store/internal/stations.h"

namespace {

// Needs a handle the caller has already checked, since it is dereferenced here without a test. The
// order matters: a fileblock with no shared state has no station to ask.
bool Shared(const Fileblock* handle) {
  return handle->shared != nullptr && handle->shared->station.is_open();
}

}  // namespace

bool NetworkInUse() {
  store::CallScope call;
  if (!call.CheckStarted()) return false;
  return store::StoreNetworked();
}

bool FileblockShared(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return false;
  return Shared(handle);
}

bool FileblockLocked(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return false;
  return Shared(handle) && handle->shared->held == store::HeldLock::kWrite;
}

bool FileblockReadLocked(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return false;
  // A write lock counts as well, so this is true wherever FileblockLocked is.
  return Shared(handle) && handle->shared->held != store::HeldLock::kNone;
}

void FileblockReadLock(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle) || !Shared(handle)) return;
  store::Status status = store::AcquireLock(*handle, store::HeldLock::kRead, store::kReadPatienceMicros,
                                            store::kErrReadLockRefused);
  // Counted only when the lock was granted, so that each count stands for one lock to give back:
  // after two granted calls, two FileblockUnlock calls release and a third does nothing.
  if (status.ok()) ++handle->shared->caller_read;
  call.Finish(status, handle);
}

void FileblockUnlock(Fileblock* handle) {
  store::CallScope call;
  // With no read lock of the caller's own outstanding the call stops here, so a stray unlock
  // cannot give back a lock that StoreLockAll or a unit took.
  if (!call.CheckHandle(handle) || !Shared(handle) || handle->shared->caller_read == 0) return;
  --handle->shared->caller_read;
  call.Finish(store::ReleaseLock(*handle, store::HeldLock::kRead), handle);
}

void StoreLockAll() {
  store::CallScope call;
  if (!call.CheckStarted()) return;
  std::vector<Fileblock*> taken;
  store::Status status;
  for (Fileblock* fb : store::OpenFileblocks()) {
    // A fileblock the caller has already locked this way is passed over: a second StoreLockAll
    // acquires nothing more on it, which matches the single release in StoreUnlockAll. It also
    // stays out of taken, so a refusal further on leaves the earlier lock in place.
    if (!Shared(fb) || fb->shared->caller_write) continue;
    status = store::AcquireLock(*fb, store::HeldLock::kWrite, store::kWritePatienceMicros,
                                store::kErrLockedElsewhere);
    if (!status.ok()) break;
    fb->shared->caller_write = true;
    taken.push_back(fb);
  }
  if (!status.ok()) {
    // All or none: the ones taken go again.
    for (Fileblock* fb : taken) {
      // The result of the release is dropped, because the refusal that ended the loop is what the
      // caller is told.
      fb->shared->caller_write = false;
      (void)store::ReleaseLock(*fb, store::HeldLock::kWrite);
    }
  }
  call.Finish(status);
}

void StoreUnlockAll() {
  store::CallScope call;
  if (!call.CheckStarted()) return;
  store::Status first;
  Fileblock* failed = nullptr;
  for (Fileblock* fb : store::OpenFileblocks()) {
    if (!Shared(fb) || !fb->shared->caller_write) continue;
    // Cleared before the release, so a fileblock whose release fails is not released again by the
    // next StoreUnlockAll.
    fb->shared->caller_write = false;
    store::Status status = store::ReleaseLock(*fb, store::HeldLock::kWrite);
    // A failure does not stop the loop: the remaining fileblocks are still unlocked, and the first
    // error is reported with the fileblock it came from.
    if (first.ok() && !status.ok()) {
      first = status;
      failed = fb;
    }
  }
  call.Finish(first, failed);
}

bool IndexChangedElsewhere(Fileblock* handle, int keyNumber) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return false;
  return Shared(handle) && store::ChangedElsewhere(*handle, keyNumber);
}
