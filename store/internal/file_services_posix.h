// How the POSIX file services turn errno into the store's error numbers: the one place
// where that is decided, declared apart so that the whole table can be checked without
// provoking each condition on a real file system.
//
// A missing file or path is told apart by the call it came from: creating gives
// kErrPathNotFound (path not found), opening, erasing and renaming give kErrFileNotFound;
// on any other call (read, write, size, truncate, commit, close) the file was already
// open, so it is an unexpected error like any other, kErrOs.
#pragma once

#include "store/errors.h"

namespace store {

enum class PosixCall { kCreate, kOpen, kErase, kRename, kOther };

Status PosixErrorFor(int err, PosixCall call);

}  // namespace store
