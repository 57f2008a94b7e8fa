/*
 * Answers two questions about an error number: how a caller should react (its kind) and what to
 * tell the operator (its text). Both depend on the number alone and share no state, so they can be
 * asked in any order, even before the store is started. ErrorKindOf and ErrorText decide
 * independently of each other, so a new number needs a look at both: one that neither knows is a
 * failure described as "record store error".
 */
#include "store/errors.h"

#include <ostream>

namespace store {

// What no test below claims is a failure, so an unknown or negative number gets the most severe
// kind. For example, 10250 is expected by its range, 10305 is found in the switch, and 10300
// passes every test and ends as a failure.
ErrorKind ErrorKindOf(int error) {
  if (error == 0) return ErrorKind::kNone;
  // 9900, 9903 and 10410 lie outside 10200..10299 and are named singly, because their neighbours
  // 9901 and 10411 are failures.
  if (error == kErrPathNotFound || error == kErrFileNotFound || error == kErrNothingToRebuild ||
      (error >= 10200 && error <= 10299)) {
    return ErrorKind::kExpected;
  }
  // Listed one by one and not as a range, so that an unassigned number between them, such as
  // 10340, stays a failure and invites no retry.
  switch (error) {
    case kErrNotReady: case kErrLockedElsewhere: case kErrReadLockRefused:
    case kErrRecordLocked: case kErrFilesReplaced: case kErrOtherMode: case kErrReadOnlyOs:
    case kErrLockFailed:
      return ErrorKind::kTryAgain;
    default:
      break;
  }
  // 10006 to 10009 have no constant but count as undone already; 10000 and 10010 on either side
  // are failures.
  if (error >= 10001 && error <= 10009) return ErrorKind::kUndone;
  return ErrorKind::kFailure;
}

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNone: return "none";
    case ErrorKind::kExpected: return "expected";
    case ErrorKind::kTryAgain: return "try again";
    case ErrorKind::kUndone: return "undone";
    case ErrorKind::kFailure: return "failure";
  }
  // Reached only by a value that is no enumerator. The switch has no default, so that a compiler
  // which checks switches over enums can report a kind left out.
  return "unknown";
}

std::ostream& operator<<(std::ostream& out, ErrorKind kind) { return out << ErrorKindName(kind); }

// The result is a string literal: never null, valid as long as the program runs, and not to be
// freed.
const char* ErrorText(int error) {
  // The two exact numbers come before the range below, which contains them: 9500 + 28 = 9528 would
  // otherwise lose its hint that the disk is full.
  if (error == kErrMessageFileBase + kTextErrorLink) {
    return "the duplicate report's file is a symbolic link, which the rebuild does not follow";
  }
  if (error == kErrMessageFileBase + kTextErrorDiskFull) {
    return "writing the duplicate report failed: the disk is full";
  }
  // Both ends are excluded: 9501 to 9899 get this text, while 9500 itself falls to the default.
  if (error > kErrMessageFileBase && error < kErrPathNotFound) {
    return "writing the duplicate report failed";
  }
  switch (error) {
    case 0: return "success";
    case kErrPathNotFound: return "path not found, or rename across devices";
    case kErrTooManyOpenFiles: return "too many open files";
    case kErrFileNotFound: return "file or path not found";
    case kErrInvalidHandle: return "invalid file handle";
    case kErrInvalidAccess: return "invalid access mode";
    case kErrTooFewBuffers: return "fewer than 8 page buffers";
    // At most 36 characters: the program says "The change was not made: " before them.
    case kErrInsertUndone: return "record insert failed and was undone";
    case kErrRemoveUndone: return "record delete failed and was undone";
    case kErrIndexInsertUndone: return "key insert failed and was undone";
    case kErrIndexRemoveUndone: return "key delete failed and was undone";
    // Exactly 36 characters, so this text has no room to grow.
    case kErrUnitUndone: return "a change of several steps was undone";
    // kErrDamaged is the same number, so this text covers damage too; a second case for it would
    // not compile.
    case kErrNotClosed: return "index file defective, or the fileblock was not closed properly";
    case kErrRecordTooShort: return "record length below 21";
    case kErrNoDescriptorMemory: return "no memory for the store descriptors";
    case kErrTooManyIndexes: return "more than 100 indexes";
    case kErrBadKeyLength: return "key length outside 1..30";
    case kErrHeaderIndexCount: return "the data file names more than 100 indexes";
    case kErrShortRead: return "a read returned fewer bytes than asked";
    case kErrShortWrite: return "a write stored fewer bytes than asked (disk full)";
    case kErrNotOpen: return "the handle is not an open fileblock";
    case kErrNoCreateMemory: return "no memory for a fileblock handle";
    case kErrNoOpenMemory: return "no memory for a fileblock handle or the open list";
    case kErrNotReady: return "device not ready";
    case kErrKeyLengthRange: return "an index header gives a key length outside 1..30";
    case kErrPageSizeInexact: return "an index header's page size is not a valid page size";
    case kErrKeyTooLong: return "key longer than the index's key length";
    case kErrRewriteZero: return "rewrite of record 0";
    case kErrRemoveZero: return "delete of record 0";
    case kErrOs: return "operating-system error";
    case kErrCloseFailed: return "closing the fileblock failed";
    case kErrBadKeyNumber: return "index number out of range";
    case kErrReplayFailed: return "replaying the journal failed";
    case kErrNoSuchKey: return "no entry with this key";
    case kErrNoKeyAbove: return "no entry with a key at or above the search key";
    case kErrNoEntryToRemove: return "entry to delete not found";
    case kErrEntryPresent: return "entry already present";
    case kErrNoNext: return "no next entry";
    case kErrNextInvalid: case kErrPreviousInvalid: return "position not valid";
    case kErrNoPrevious: return "no previous entry";
    case kErrEntryAbsent: return "entry absent";
    case kErrEmptyAtPosition: case kErrEmptyEstimate: return "the index is empty";
    case kErrReadOnlyOs: return "operating-system error on a read-only fileblock";
    case kErrLockedElsewhere: return "the file is in use by another station";
    case kErrReadLockRefused: return "another station is changing the file";
    case kErrRecordLocked: return "another station is changing the record";
    case kErrFilesReplaced: return "another station is rebuilding the files";
    case kErrOtherMode: return "the files are in use in the other mode of operation";
    case kErrLockFailed: return "the file system refused a lock";
    case kErrNothingToRebuild: return "neither the data file nor a save file exists";
    case kErrNoRebuildMemory: return "no memory for the buffers of a rebuild or a bulk load";
    case kErrStaleSaveFile:
      return "a save file lies beside a data file that was closed properly";
    case kErrRebuildRecordLength: return "record length above 65,535";
    case kErrPosition: return "position out of range, or too little memory to copy a file";
    case kErrScaleZero: return "scale 0";
    case kErrJournalReadOnly: return "a journal exists and the fileblock is opened read-only";
    case kErrBadHandle: return "not a valid fileblock handle";
    case kErrStarted: return "the record store is already started";
    case kErrNotStarted: return "the record store is not started";
    case kErrRebuildStopped: return "the rebuild was stopped";
    default: return "record store error";
  }
}

}  // namespace store
