// Which file services the store uses: the POSIX ones unless a test installed others.
#include "store/file_services.h"

#include <cstdlib>

namespace store {

// Resolved by the POSIX implementation when it is linked in; a program that installs
// its own services before any file access does not need it.
FileServices& PosixFiles() __attribute__((weak));

namespace {
FileServices* installed = nullptr;
}  // namespace

FileServices& Files() {
  if (installed != nullptr) return *installed;
  if (&PosixFiles == nullptr) std::abort();
  return PosixFiles();
}

void SetFileServices(FileServices* services) { installed = services; }

}  // namespace store
