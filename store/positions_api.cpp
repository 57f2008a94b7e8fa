// The public calls on places in an index: the edge, the work in internal/positions.h.
#include "store/isam.h"
#include "store/internal/api_edge.h"
#include "store/internal/positions.h"

void EstimateKeyPosition(Fileblock* handle, int keyNumber, uint16_t& pos, uint16_t scale,
                         std::string_view key, RecordRef ref) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  // The estimate goes into a local and reaches pos only on success, so a failed call leaves the
  // caller's value as it was.
  uint16_t place = 0;
  // The lambda captures by reference and does the work under SharedCall, which is told that this
  // is a read of keyNumber.
  store::Status status = store::SharedCall(*handle, store::Access::kRead, keyNumber, [&] {
    return store::EstimatePosition(*handle, keyNumber, key, ref, scale, place);
  });
  if (status.ok()) pos = place;
  call.Finish(status, handle);
}

void KeyAtPosition(Fileblock* handle, int keyNumber, uint16_t pos, uint16_t scale,
                   std::string& key, RecordRef& ref) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  // Key and reference are gathered in locals and handed over together, so the caller never gets a
  // new key beside an old reference.
  std::string found_key;
  RecordRef found_ref = 0;
  store::Status status = store::SharedCall(*handle, store::Access::kRead, keyNumber, [&] {
    return store::EntryAtPosition(*handle, keyNumber, pos, scale, found_key, found_ref);
  });
  if (status.ok()) {
    key = std::move(found_key);
    ref = found_ref;
  }
  call.Finish(status, handle);
}
