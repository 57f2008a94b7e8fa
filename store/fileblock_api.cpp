// The public calls on whole fileblocks (create, open, close, flush, file names and the
// replay's key check): argument checks and the error state at the edge, the work in
// internal/fileblock_ops.h.
#include "store/isam.h"
#include "store/internal/api_edge.h"
#include "store/internal/fileblock_name.h"
#include "store/internal/fileblock_ops.h"
#include "store/internal/replay_check.h"
#include "store/internal/stations.h"
#include "store/file_services.h"

void FileblockCreate(std::string_view name, int32_t recordLength, int16_t indexCount,
                     std::span<const KeyDefinition> definitions) {
  store::CallScope call;
  if (!call.CheckStarted()) return;
  // In a networked store the stations wait for the create, and then open the new files.
  store::ReplacementLock lock;
  store::Status status = lock.Begin(name);
  if (status.ok()) status = store::CreateFileblock(name, recordLength, indexCount, definitions);
  store::Status ended = lock.End();
  call.Finish(status.ok() ? ended : status);
}

void FileblockCreateNew(std::string_view name, int32_t recordLength, int16_t indexCount,
                        std::span<const KeyDefinition> definitions, bool& made) {
  made = false;
  store::CallScope call;
  if (!call.CheckStarted()) return;
  store::ReplacementLock lock;
  store::Status status = lock.Begin(name);
  bool there = false;
  if (status.ok()) {
    // Looked at under the lock: another station may have made the files meanwhile.
    const store::FileblockName names = store::ParseFileblockName(name);
    for (const std::string& file : {names.DataFile(), names.SaveFile()}) {
      bool exists = false;
      status = store::Files().Exists(file, exists);
      if (!status.ok()) break;
      there = there || exists;
    }
  }
  if (status.ok() && !there) {
    status = store::CreateFileblock(name, recordLength, indexCount, definitions);
    made = status.ok();
  }
  // Nothing replaced: the stations need not open the files again.
  store::Status ended = made ? lock.End() : lock.Abandon();
  call.Finish(status.ok() ? ended : status);
}

void FileblockOpen(Fileblock*& handle, std::string_view name, bool readOnly, bool allReadOnly,
                   bool saveMode, bool shared) {
  store::CallScope call;
  if (!call.CheckStarted()) return;
  store::OpenOptions options{readOnly, allReadOnly, saveMode, shared};
  Fileblock* opened = nullptr;
  store::Status status = store::OpenFileblock(name, options, opened);
  if (status.ok()) handle = opened;
  call.Finish(status);
}

void FileblockClose(Fileblock*& handle) {
  store::CallScope call;
  if (!call.CheckStarted()) return;
  if (handle == nullptr) {
    call.Finish(store::Status(store::kErrNotOpen));
    return;
  }
  if (!call.CheckHandle(handle)) return;
  call.Finish(store::CloseFileblock(handle), handle);
}

void FileblockFlush(Fileblock* handle) {
  store::CallScope call;
  if (!call.CheckHandle(handle)) return;
  // Shared: nothing waits outside the write lock, whose release writes it all.
  if (handle->shared != nullptr && handle->shared->held != store::HeldLock::kWrite) return;
  call.Finish(store::FlushFileblock(*handle), handle);
}

std::string WithExtension(std::string_view name, std::string_view extension) {
  return store::FileNameWithExtension(name, extension);
}

bool FileExists(std::string_view name) {
  // Leaves the result of the last operation alone unless the device is not ready; a
  // missing file is no error.
  bool exists = false;
  store::Status status = store::Files().Exists(std::string(name), exists);
  if (status.code() == store::kErrNotReady) store::FailOnly(status);
  return exists;
}

void SetReplayKeyCheck(BuildKeyProc proc) { store::SetReplayKeyBuilder(std::move(proc)); }
