// The public Save-mode unit calls: argument checks and the error state at the edge, the
// work in internal/save_unit.h.
#include "store/isam.h"
#include "store/internal/api_edge.h"
#include "store/internal/save_unit.h"
#include "store/internal/station_file.h"
#include "store/internal/stations.h"

// Shared: the outermost unit holds the write lock from its begin to its end, so that a
// unit is one change for the other stations too (in Normal mode as well).
void SaveUnitBegin(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  store::Fileblock& fb = *handle;
  if (fb.shared != nullptr && fb.shared->station.is_open() && !fb.read_only) {
    if (fb.shared->unit_depth == 0) {
      store::Status locked = store::AcquireLock(fb, store::HeldLock::kWrite, store::kWritePatienceMicros,
                                                store::kErrLockedElsewhere);
      if (!locked.ok()) {
        call.Finish(locked, handle);
        return;
      }
    }
    ++fb.shared->unit_depth;
  }
  call.Finish(store::BeginUnit(fb), handle);
}

void SaveUnitEnd(Fileblock* handle, bool keep) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  store::Status status = store::EndUnit(*handle, keep);
  store::SharedState* shared = handle->shared.get();
  if (shared != nullptr && shared->unit_depth > 0 && --shared->unit_depth == 0) {
    store::Status released = store::ReleaseLock(*handle, store::HeldLock::kWrite);
    if (status.ok()) status = released;
  }
  call.Finish(status, handle);
}

bool SaveUnitFull(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return false;
  return store::UnitFull(*handle);
}
