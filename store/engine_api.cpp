// The public calls that start and stop the record store: the edge, the work in
// internal/engine.h and internal/page_pool.h.
#include "store/isam.h"
#include "store/internal/api_edge.h"
#include "store/internal/engine.h"
#include "store/internal/fileblock_ops.h"
#include "store/internal/page_pool.h"
#include "store/internal/stations.h"

uint32_t StartRecordStore(uint8_t netKind, int32_t heapToLeave, int16_t /*useExpanded*/) {
  store::CallScope call;
  if (store::StoreStarted()) {
    call.Finish(store::Status(store::kErrStarted));
    return 0;
  }
  uint32_t buffers = 0;
  store::Status status = store::StartPool(heapToLeave, buffers);
  if (!status.ok()) {
    call.Finish(status);
    return 0;
  }
  store::SetStoreStarted(true);
  store::SetStoreNetworked(netKind != 0);
  store::InstallClosingAtExit();
  // Expanded memory does not exist here: the high half (its buffers) is always 0.
  return buffers & 0xFFFFu;
}

void StopRecordStore() {
  store::CallScope call;
  if (!call.CheckStarted()) return;
  store::Status first;
  for (store::Fileblock* fb : store::OpenFileblocks()) {
    store::Fileblock* handle = fb;
    store::Status status = store::CloseFileblock(handle);
    if (first.ok() && !status.ok()) first = status;
  }
  if (store::OpenFileblocks().empty()) {
    store::ReleasePool();
    store::SetStoreStarted(false);
    store::SetStoreNetworked(false);
  }
  call.Finish(first);
}
