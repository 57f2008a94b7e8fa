// Which file services the store uses: the POSIX ones unless a test installed others.
#include "store/file_services.h"

namespace store {

namespace {
FileServices* installed = nullptr;
}  // namespace

FileServices& Files() {
  if (installed != nullptr) return *installed;
  return PosixFiles();
}

void SetFileServices(FileServices* services) { installed = services; }

}  // namespace store
