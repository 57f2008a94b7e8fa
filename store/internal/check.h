// Checks of the store's own promises: the invariants its comments state (page item
// counts after a split, merge or borrow, path depth, the page-pointer rule of the pool,
// the journal's order). A failed check is a fault of this code, never of a file: a
// damaged file gives an error number on the way in, before any check can see it.
//
// STORE_CHECK(cond) is live where NDEBUG is not defined (Debug and sanitizer builds):
// a false cond aborts with file, line and the condition. In Release and RelWithDebInfo
// it evaluates nothing. STORE_CHECKS says which, for code that keeps state only for
// the checks.
#pragma once

namespace store {

[[noreturn]] void CheckFailed(const char* file, int line, const char* condition);

}  // namespace store

#ifdef NDEBUG
#define STORE_CHECKS 0
#define STORE_CHECK(cond) static_cast<void>(sizeof(!(cond)))
#else
#define STORE_CHECKS 1
#define STORE_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::store::CheckFailed(__FILE__, __LINE__, #cond))
#endif
