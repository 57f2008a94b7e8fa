// Checks of the store's own promises: the invariants its comments state (page item
// counts after a split, merge or borrow, path depth, the page-pointer rule of the pool,
// the journal's order). A failed check is a fault of this code, never of a file: a
// damaged file gives an error number on the way in, before any check can see it.
//
// STORE_CHECK(cond) is live where NDEBUG is not defined (Debug and sanitizer builds) and
// in the build of the store that the store's own tests link (ARCHERY_STORE_CHECKS, set
// by store/CMakeLists.txt, so make test runs them with the checks): a false cond aborts
// with file, line and the condition. In the programs' Release and RelWithDebInfo builds
// it evaluates nothing. STORE_CHECKS says which, for code that keeps state only for the
// checks (a class whose layout depends on it is the same in every file of one program:
// the store and its users are built alike).
#pragma once

namespace store {

[[noreturn]] void CheckFailed(const char* file, int line, const char* condition);

}  // namespace store

#if defined(NDEBUG) && !defined(ARCHERY_STORE_CHECKS)
#define STORE_CHECKS 0
#define STORE_CHECK(cond) static_cast<void>(sizeof(!(cond)))
#else
#define STORE_CHECKS 1
#define STORE_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::store::CheckFailed(__FILE__, __LINE__, #cond))
#endif
