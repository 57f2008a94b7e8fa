// The public key operations: argument checks and the error state at the edge, the work
// in btree.h.
#include "store/isam.h"
#include "store/internal/api_edge.h"
#include "store/internal/btree.h"

namespace {

// Key arguments longer than the longest key are cut before any test.
std::string_view Cut(std::string_view key) { return key.substr(0, store::kMaxKeyLength); }

// A call that takes a key and gives one back: the key is cut on the way in and changes
// only when work succeeds; work runs only on a good handle and keyNumber.
template <typename Work>
void WithKeyInOut(Fileblock* handle, int keyNumber, std::string& key, Work work) {
  // The scope comes first because its constructor resets IsamSuccess and IsamError; the checks and
  // Finish then write only failures, so a call that meets none ends as a success.
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  // The work gets a copy, so a failed search or step leaves the caller's key as it was: looking
  // for SMITH in an empty index fails and the key is still SMITH. The ref has no such copy; the
  // callers' lambdas pass it straight through.
  std::string k(Cut(key));
  store::Status status =
      store::SharedCall(*handle, store::Access::kRead, keyNumber, [&] { return work(k); });
  if (status.ok()) key = std::move(k);
  // Finish needs the handle as well as the status: an operating-system error on a handle opened
  // read-only is reported as kErrReadOnlyOs instead of kErrOs.
  call.Finish(status, handle);
}

}  // namespace

// A refused handle or key number also returns 0, so only IsamSuccess tells an empty index from a
// failure.
int32_t KeyCount(Fileblock* handle, int keyNumber) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return 0;
  uint32_t count = 0;
  call.Finish(store::SharedCall(*handle, store::Access::kRead, keyNumber, [&] {
                count = handle->descriptors[keyNumber].entry_count;
                return store::Status::Ok();
              }),
              handle);
  return static_cast<int32_t>(count);
}

// The cut and the index's own key length are separate limits. With an index of length 30, a key of
// 35 letters goes in as its first 30; with an index of length 5, ABCDEF passes the cut whole and
// is refused with kErrKeyTooLong.
void IndexInsert(Fileblock* handle, int keyNumber, RecordRef ref, std::string_view key) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  call.Finish(store::SharedCall(*handle, store::Access::kWrite, keyNumber,
                                [&] { return store::InsertEntry(*handle, keyNumber, ref, Cut(key)); }),
              handle);
}

// Key and ref together name the entry, since an index with duplicates can hold one key for several
// records. The key is cut as in IndexInsert, so the same overlong text finds the entry it created.
void IndexRemove(Fileblock* handle, int keyNumber, RecordRef ref, std::string_view key) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  call.Finish(store::SharedCall(*handle, store::Access::kWrite, keyNumber,
                                [&] { return store::RemoveEntry(*handle, keyNumber, ref, Cut(key)); }),
              handle);
}

void IndexFind(Fileblock* handle, int keyNumber, RecordRef& ref, std::string_view key) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  call.Finish(store::SharedCall(*handle, store::Access::kRead, keyNumber,
                                [&] { return store::FindKey(*handle, keyNumber, ref, Cut(key)); }),
              handle);
}

void IndexSearch(Fileblock* handle, int keyNumber, RecordRef& ref, std::string& key) {
  WithKeyInOut(handle, keyNumber, key,
               [&](std::string& k) { return store::SearchKey(*handle, keyNumber, ref, k); });
}

void IndexFindEntry(Fileblock* handle, int keyNumber, RecordRef& ref, std::string& key, int scan) {
  WithKeyInOut(handle, keyNumber, key,
               [&](std::string& k) { return store::FindEntry(*handle, keyNumber, ref, k, scan); });
}

// The answer starts as false and stays so when the handle or key number is refused; a caller for
// whom absent and not checked differ must look at IsamSuccess too.
bool IndexHasEntry(Fileblock* handle, int keyNumber, RecordRef ref, std::string_view key) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return false;
  bool present = false;
  call.Finish(store::SharedCall(*handle, store::Access::kRead, keyNumber,
                                [&] { return store::HasEntry(*handle, keyNumber, ref, Cut(key), present); }),
              handle);
  return present;
}

// Each index keeps its own position in its descriptor, so stepping through index 2 between two
// calls does not disturb a walk of index 1.
void IndexNext(Fileblock* handle, int keyNumber, RecordRef& ref, std::string& key) {
  WithKeyInOut(handle, keyNumber, key,
               [&](std::string& k) { return store::StepNext(*handle, keyNumber, ref, k); });
}

void IndexPrevious(Fileblock* handle, int keyNumber, RecordRef& ref, std::string& key) {
  WithKeyInOut(handle, keyNumber, key,
               [&](std::string& k) { return store::StepPrevious(*handle, keyNumber, ref, k); });
}

void IndexResetPosition(Fileblock* handle, int keyNumber) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  // Depth 0 with a valid position stands before the first entry and after the last at once: with
  // C1 to C5 in the index, the next step forwards gives C1 and the next step backwards gives C5.
  // Only the descriptor in memory changes, so no SharedCall is needed.
  handle->descriptors[keyNumber].depth = 0;
  handle->descriptors[keyNumber].position_valid = true;
  call.Finish(store::Status::Ok(), handle);
}

// The setting belongs to one index of this open handle; switching it off for index 2 leaves index
// 1 as it was.
void SetAutoReposition(Fileblock* handle, int keyNumber, bool on) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  handle->descriptors[keyNumber].auto_reposition = on;
  call.Finish(store::Status::Ok(), handle);
}

void GetAutoReposition(Fileblock* handle, int keyNumber, bool& on) {
  store::CallScope call;
  if (!call.CheckKey(handle, keyNumber)) return;
  // Reached only after the checks, so a refused call leaves the caller's variable unchanged.
  on = handle->descriptors[keyNumber].auto_reposition;
  call.Finish(store::Status::Ok(), handle);
}
