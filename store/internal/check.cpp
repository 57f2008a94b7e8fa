/*
 * Reports a failed check on stderr, flushed first because abort need not flush streams.
 */
#include "store/internal/check.h"

#include <cstdio>
#include <cstdlib>

namespace store {

void CheckFailed(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: store check failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace store
