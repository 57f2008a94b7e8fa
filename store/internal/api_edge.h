// The edge between the public API (isam.h) and the store's internals.
//
// The public operations are defined in the store's public face, store/*.cpp (the
// globals in store/api_edge.cpp). Every one (except FileExists and WithExtension)
// starts with a CallScope, which clears IsamSuccess/IsamError, and ends by handing its
// Status to Finish, which sets them once. The code of store/internal/ never reads or
// writes the globals: it returns a Status (scripts/check-layers.sh checks it).
//
//   void RecordRead(Fileblock* h, RecordRef ref, std::span<uint8_t> dest) {
//     store::CallScope call;
//     if (!call.CheckHandle(h)) return;  // kErrNotStarted, kErrBadHandle set for you
//     call.Finish(store::ReadRecord(*h, ref, dest), h);
//   }
#pragma once

#include "store/errors.h"
#include "store/internal/engine.h"
#include "store/internal/fileblock.h"
#include "store/internal/stations.h"

namespace store {

class CallScope {
 public:
  CallScope();  // IsamSuccess := true, IsamError := 0

  // The common argument checks, in order. Each sets the error and returns false when it fails.
  bool CheckStarted();                                     // kErrNotStarted
  bool CheckHandle(const Fileblock* handle);               // and kErrBadHandle
  bool CheckKey(const Fileblock* handle, int key_number);  // and kErrBadKeyNumber

  // Sets the globals from status; a kErrOs on a read-only fileblock becomes
  // kErrReadOnlyOs.
  void Finish(Status status, const Fileblock* handle = nullptr);
};

// For the calls that leave the result of the last call alone (FileExists): a failure
// sets the globals, success changes nothing.
void FailOnly(Status status);

// Runs work (a function returning Status) as one call on fb: on a shared handle between
// the lock the access needs, when the caller holds none, and its release (stations.h);
// descriptor names what a change changes (0 data file, k index k, -1 everything).
template <typename Work>
Status SharedCall(Fileblock& fb, Access access, int descriptor, Work&& work) {
  bool took = false;
  Status status = EnterCall(fb, access, descriptor, took);
  if (status.ok()) status = work();
  return LeaveCall(fb, access, took, status);
}

}  // namespace store
