// The global result of the last public call and the checks every public call makes.
#include "store/internal/api_edge.h"

#include "store/isam.h"

bool IsamSuccess = true;
int16_t IsamError = 0;

store::ErrorKind IsamErrorKind() { return store::ErrorKindOf(IsamError); }

KeptIsamResult::KeptIsamResult() : success_(IsamSuccess), error_(IsamError) {}

KeptIsamResult::~KeptIsamResult() {
  IsamSuccess = success_;
  IsamError = error_;
}

namespace store {
namespace {

void Fail(int16_t error) {
  IsamSuccess = false;
  IsamError = error;
}

}  // namespace

CallScope::CallScope() {
  IsamSuccess = true;
  IsamError = 0;
}

bool CallScope::CheckStarted() {
  if (StoreStarted()) return true;
  Fail(kErrNotStarted);
  return false;
}

bool CallScope::CheckHandle(const Fileblock* handle) {
  if (!CheckStarted()) return false;
  if (IsOpenHandle(handle)) return true;
  Fail(kErrBadHandle);
  return false;
}

bool CallScope::CheckKey(const Fileblock* handle, int key_number) {
  if (!CheckHandle(handle)) return false;
  if (key_number >= 1 && key_number <= handle->index_count) return true;
  Fail(kErrBadKeyNumber);
  return false;
}

void FailOnly(Status status) {
  if (!status.ok()) Fail(status.code());
}

void CallScope::Finish(Status status, const Fileblock* handle) {
  if (status.ok()) return;
  int16_t error = status.code();
  // The handle may have been closed by the call: look it up before reading it.
  if (error == kErrOs && handle != nullptr && IsOpenHandle(handle) && handle->read_only) {
    error = kErrReadOnlyOs;
  }
  Fail(error);
}

}  // namespace store
