// Shared operation in a single-user store: every request passes the common checks and is
// then accepted without effect. No file is opened shared and no byte range is locked.
#include "store/isam.h"
#include "store/internal/api_edge.h"

bool NetworkInUse() {
  store::CallScope call;
  call.CheckStarted();
  return false;
}

bool FileblockShared(Fileblock* handle) {
  store::CallScope call;
  call.CheckHandle(handle);
  return false;
}

bool FileblockLocked(Fileblock* handle) {
  store::CallScope call;
  call.CheckHandle(handle);
  return false;
}

bool FileblockReadLocked(Fileblock* handle) {
  store::CallScope call;
  call.CheckHandle(handle);
  return false;
}

void FileblockReadLock(Fileblock* handle) {
  store::CallScope call;
  call.CheckHandle(handle);
}

void FileblockUnlock(Fileblock* handle) {
  store::CallScope call;
  call.CheckHandle(handle);
}

void StoreLockAll() {
  store::CallScope call;
  call.CheckStarted();
}

void StoreUnlockAll() {
  store::CallScope call;
  call.CheckStarted();
}

bool IndexChangedElsewhere(Fileblock* handle, int keyNumber) {
  store::CallScope call;
  call.CheckKey(handle, keyNumber);
  return false;
}
