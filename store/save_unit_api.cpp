// The public Save-mode unit calls: argument checks and the error state at the edge, the
// work in internal/save_unit.h.
#include "store/isam.h"
#include "store/internal/api_edge.h"
#include "store/internal/save_unit.h"

void SaveUnitBegin(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  call.Finish(store::BeginUnit(*handle), handle);
}

void SaveUnitEnd(Fileblock* handle, bool keep) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  call.Finish(store::EndUnit(*handle, keep), handle);
}

bool SaveUnitFull(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return false;
  return store::UnitFull(*handle);
}
