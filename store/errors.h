// Error numbers of the record store, the text-file errors of a rebuild's message file,
// and the error value the store's functions return.
//
// Inside the store every fallible function returns a Status; only the public API
// edge (internal/api_edge.h) turns it into the global IsamSuccess/IsamError. The file
// services (file_services.h) return a Status too, so that tests of other libraries can
// implement them. The numbers are part of the store's contract with its callers and
// never change.
#pragma once

#include <cerrno>
#include <cstdint>
#include <iosfwd>

namespace store {

enum class ErrorKind : uint8_t;  // below

// The result of a store function: 0 is success, anything else an error number.
class [[nodiscard]] Status {
 public:
  constexpr Status() = default;
  constexpr explicit Status(int16_t code) : code_(code) {}
  static constexpr Status Ok() { return Status(); }

  constexpr bool ok() const { return code_ == 0; }
  constexpr int16_t code() const { return code_; }
  ErrorKind kind() const;  // ErrorKindOf(code()), below
  friend constexpr bool operator==(Status a, Status b) = default;

 private:
  int16_t code_ = 0;
};

// Propagates a failed Status to the caller. Each use has a local of its own name, so
// that one inside a lambda within another's expression shadows nothing.
#define STORE_RETURN_IF_ERROR(expr) STORE_RETURN_IF_ERROR_NAMED_((expr), STORE_JOIN_(status_, __COUNTER__))
#define STORE_RETURN_IF_ERROR_NAMED_(expr, name) \
  do {                                           \
    ::store::Status name = expr;                 \
    if (!name.ok()) return name;                 \
  } while (0)
#define STORE_JOIN_(a, b) STORE_JOIN2_(a, b)
#define STORE_JOIN2_(a, b) a##b

inline constexpr int16_t kErrMessageFileBase = 9500;   // + text-file error n, below
inline constexpr int16_t kErrPathNotFound = 9900;      // create: path not found; rename across devices
inline constexpr int16_t kErrTooManyOpenFiles = 9901;
inline constexpr int16_t kErrFileNotFound = 9903;      // open, erase, rename
inline constexpr int16_t kErrInvalidHandle = 9904;
inline constexpr int16_t kErrInvalidAccess = 9908;
inline constexpr int16_t kErrTooFewBuffers = 10000;
inline constexpr int16_t kErrInsertUndone = 10001;     // RecordInsert failed, undone by the journal
inline constexpr int16_t kErrRemoveUndone = 10002;     // RecordRemove
inline constexpr int16_t kErrIndexInsertUndone = 10003;
inline constexpr int16_t kErrIndexRemoveUndone = 10004;
inline constexpr int16_t kErrUnitUndone = 10005;       // a unit of changes failed, undone whole
inline constexpr int16_t kErrNotClosed = 10010;        // UpdateFlag 1: not closed properly
// The same number where a file is found damaged (a page, a chain or a header that
// cannot be so) or the index file cannot be used: either way a rebuild is needed.
inline constexpr int16_t kErrDamaged = kErrNotClosed;
inline constexpr int16_t kErrRecordTooShort = 10020;
inline constexpr int16_t kErrNoDescriptorMemory = 10030;
inline constexpr int16_t kErrTooManyIndexes = 10050;
inline constexpr int16_t kErrBadKeyLength = 10055;
inline constexpr int16_t kErrHeaderIndexCount = 10060;
inline constexpr int16_t kErrShortRead = 10070;
inline constexpr int16_t kErrShortWrite = 10075;       // disk full
inline constexpr int16_t kErrNotOpen = 10080;
inline constexpr int16_t kErrNoCreateMemory = 10090;
inline constexpr int16_t kErrNoOpenMemory = 10100;
inline constexpr int16_t kErrNotReady = 10110;
inline constexpr int16_t kErrKeyLengthRange = 10120;
inline constexpr int16_t kErrPageSizeInexact = 10121;
inline constexpr int16_t kErrKeyTooLong = 10125;
inline constexpr int16_t kErrRewriteZero = 10130;
inline constexpr int16_t kErrRemoveZero = 10135;
inline constexpr int16_t kErrOs = 10140;
inline constexpr int16_t kErrCloseFailed = 10160;
inline constexpr int16_t kErrBadKeyNumber = 10164;
inline constexpr int16_t kErrReplayFailed = 10180;
inline constexpr int16_t kErrNoSuchKey = 10200;        // IndexFind
inline constexpr int16_t kErrNoKeyAbove = 10210;       // IndexSearch
inline constexpr int16_t kErrNoEntryToRemove = 10220;
inline constexpr int16_t kErrEntryPresent = 10230;
inline constexpr int16_t kErrNoNext = 10250;
inline constexpr int16_t kErrNextInvalid = 10255;
inline constexpr int16_t kErrNoPrevious = 10260;
inline constexpr int16_t kErrPreviousInvalid = 10265;
inline constexpr int16_t kErrEntryAbsent = 10270;
inline constexpr int16_t kErrEmptyAtPosition = 10280;  // KeyAtPosition
inline constexpr int16_t kErrEmptyEstimate = 10285;    // EstimateKeyPosition
// Shared operation (stations on one fileblock), all of kind try again: the condition passes when
// the other station is done, so the caller may ask and try again.
inline constexpr int16_t kErrLockedElsewhere = 10305;  // another station holds the write lock
inline constexpr int16_t kErrReadLockRefused = 10330;  // the read lock: another station writes
inline constexpr int16_t kErrRecordLocked = 10332;     // a read met another station's change
inline constexpr int16_t kErrFilesReplaced = 10335;    // another station is rebuilding the files
inline constexpr int16_t kErrOtherMode = 10355;        // in use single-user, or no station number free
inline constexpr int16_t kErrReadOnlyOs = 10397;
inline constexpr int16_t kErrLockFailed = 10399;       // the file system refused a lock
inline constexpr int16_t kErrNothingToRebuild = 10410;
inline constexpr int16_t kErrNoRebuildMemory = 10411;
// A save file lies beside a data file that was closed properly. An interrupted rebuild
// never leaves that (its data file is missing or marked unclean), so the save file is
// older than the data and a rebuild would put old records in place of newer ones.
inline constexpr int16_t kErrStaleSaveFile = 10413;
inline constexpr int16_t kErrRebuildRecordLength = 10412;
inline constexpr int16_t kErrPosition = 10420;         // also: copy buffer too small in a rebuild
inline constexpr int16_t kErrScaleZero = 10425;
inline constexpr int16_t kErrJournalReadOnly = 10440;
inline constexpr int16_t kErrBadHandle = 10445;
inline constexpr int16_t kErrStarted = 10450;
inline constexpr int16_t kErrNotStarted = 10455;
inline constexpr int16_t kErrRebuildStopped = 10460;

// The text-file errors n of a rebuild's message file, reported as 9500 + n.
inline constexpr int kTextErrorNotFound = ENOENT;        // 2: the folder does not exist
inline constexpr int kTextErrorNotReady = ENXIO;         // 6: the device is not ready
inline constexpr int kTextErrorBadHandle = EBADF;        // 9
inline constexpr int kTextErrorAccess = EINVAL;          // 22: the file cannot be opened so
inline constexpr int kTextErrorTooManyFiles = EMFILE;    // 24
inline constexpr int kTextErrorDiskFull = ENOSPC;        // 28
inline constexpr int kTextErrorIo = EIO;                 // 5: any other failure
inline constexpr int kTextErrorLink = ELOOP;             // 40: a symbolic link in its place

// What a caller should do with an error number, in order of severity (so "above
// expected" reads kind > ErrorKind::kExpected).
enum class ErrorKind : uint8_t {
  kNone,      // success
  kExpected,  // an expected condition: not found, end of index, missing file
  kTryAgain,  // may pass when another station is done: ask and try again
  kUndone,    // failed, and undone by the journal
  kFailure,   // failure: the fileblock may need a rebuild
};
ErrorKind ErrorKindOf(int error);
inline ErrorKind Status::kind() const { return ErrorKindOf(code_); }
// "none", "expected", "try again", "undone", "failure": for messages and test output.
const char* ErrorKindName(ErrorKind kind);
std::ostream& operator<<(std::ostream& out, ErrorKind kind);

// A short description of an error number in words, for messages to the operator.
const char* ErrorText(int error);

}  // namespace store
