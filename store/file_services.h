// The operating-system file services the record store uses, as an interface of our own.
//
// Every file access of the store goes through Files(), so that tests can install a
// fault-injecting implementation (fault_files.h) with SetFileServices. The POSIX
// implementation maps errno to the store's error numbers in one place:
//   create with a missing directory, rename across devices     kErrPathNotFound
//   too many open files                                       kErrTooManyOpenFiles
//   file or path not found (open, erase, rename)              kErrFileNotFound
//   invalid handle (a closed File)                            kErrInvalidHandle
//   invalid access mode on open                               kErrInvalidAccess
//   device not ready (any call)                               kErrNotReady
//   a read that returns fewer bytes than asked                kErrShortRead
//   a write that stores fewer bytes than asked (disk full)     kErrShortWrite
//   any other error                                           kErrOs
//
// Rename never replaces an existing file: it fails when the target exists (the save
// file of an interrupted rebuild may be the only complete copy of the data).
//
// A file's Commit makes its data durable, and the first Commit of a file made by Create
// (or CreateUnique, CreateNoFollow) its name too; a rename or an erasure survives a power
// cut only once the folder that holds the name is committed (CommitFolder). The store
// commits the folder after every rename that ends a promise.
//
// Create follows a symbolic link in its place (a user may keep the data and index files
// elsewhere through links); CreateNoFollow, for the reports the store writes, refuses
// one; CreateUnique makes the working files, under names of their own that nobody can
// have placed a link on. The calls below Exists have defaults built on the ones above
// them, so that a wrapper of the services need not provide them.
//
// Byte-range locks (File::Lock) are the operating system's open-file-description locks:
// they belong to the open File, not to the process, so two Files of one file in one
// process are two holders that exclude each other (a test can play two stations in one
// process), and they end when the File is closed or the process ends, however it ends.
// They are advisory: reads and writes ignore them. Lock never waits; the store's own
// code (store/internal/station_file.h) tries again for a while, with NowMicros and Pause,
// which an in-memory implementation serves from a clock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "store/errors.h"

namespace store {

enum class LockKind { kShared, kExclusive };

// What the store learns of a file before it replaces it.
struct FileFacts {
  bool exists = false;  // the file is there (through a link: its target is)
  bool link = false;    // the name is a symbolic link
  uint32_t mode = 0;    // permission bits (07777); 0 when not known
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t size = 0;
  bool regular = false; // a regular file (through a link: its target is one), no folder
};

// One open file. Destroying it closes it silently; Close reports the error.
class File {
 public:
  virtual ~File() = default;

  // Reads out.size() bytes at offset. Fewer bytes (end of file) give kErrShortRead; *got,
  // when given, receives the number of bytes actually read into out.
  virtual Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* got = nullptr) = 0;
  // Writes all of data at offset, extending the file as needed (a gap reads as zeros).
  virtual Status WriteAt(uint64_t offset, std::span<const uint8_t> data) = 0;
  virtual Status Size(uint64_t& size) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Makes the file's data reach the device: after it returns, a power cut loses none of
  // what was written before. (The POSIX services use fdatasync where the size has not
  // changed since the last commit, fsync otherwise: the data and what reading it takes.)
  virtual Status Commit() = 0;
  // Writes data at offset and makes those bytes reach the device before it returns, as
  // WriteAt and then Commit would make them; the file's other bytes written before may
  // stay on their way (it is for a write that must be durable before any other is made,
  // not a commit of the file). By default WriteAt, then Commit; the POSIX services write
  // with RWF_DSYNC, which waits for that range alone, not for every page of the file
  // still in the cache (a file just copied: 0.6 ms against fdatasync's 23 ms).
  virtual Status WriteAtDurably(uint64_t offset, std::span<const uint8_t> data);
  // Asks for the bytes written at [offset, offset + length) to set out for the device now,
  // so that a later Commit has less left to wait for: a hint only, which promises nothing
  // (Commit alone does) and whose failure is no error. For bytes that are not written
  // again soon: writing over bytes on their way may wait for them. By default nothing.
  virtual void StartWriteback(uint64_t offset, uint64_t length);
  // Closes the file; every later call gives kErrInvalidHandle.
  virtual Status Close() = 0;
  // Gives the file the permission bits of `model` and, when the process runs as root,
  // its owner and group: a file made to replace another keeps who may read it. A model
  // that does not exist changes nothing.
  virtual Status TakeAccessOf(const FileFacts& model);

  // Locks [offset, offset + length) for this File, shared or exclusive, without waiting:
  // kErrLockedElsewhere when another holder's lock conflicts, kErrLockFailed when the
  // file system cannot lock (also the default, for services that know no locks). Locking
  // a range this File holds changes its kind in one step (an exclusive lock becomes
  // shared without a gap). The range may lie beyond the end of the file.
  virtual Status Lock(uint64_t offset, uint64_t length, LockKind kind);
  // Gives up what this File holds of the range; nothing held is no error.
  virtual Status Unlock(uint64_t offset, uint64_t length);
  // free := Lock would succeed now for this File; nothing is taken.
  virtual Status TestLock(uint64_t offset, uint64_t length, LockKind kind, bool& free);
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  // Creates an empty file (replacing one of that name), open for reading and writing.
  virtual Status Create(const std::string& name, std::unique_ptr<File>& out) = 0;
  virtual Status Open(const std::string& name, bool read_only, std::unique_ptr<File>& out) = 0;
  virtual Status Erase(const std::string& name) = 0;
  // Fails (and changes nothing) when `to` exists.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // exists := the name is a file or a directory. A missing file is no error.
  virtual Status Exists(const std::string& name, bool& exists) = 0;

  // The facts of name; a missing file is no error (exists false).
  virtual Status Facts(const std::string& name, FileFacts& facts);
  // Creates a new, empty file named stem + six letters or digits + suffix that did not
  // exist before (as mkstemp makes one: exclusively, readable by its owner only).
  virtual Status CreateUnique(const std::string& stem, const std::string& suffix,
                              std::string& name, std::unique_ptr<File>& out);
  // As Create, but a symbolic link in name's place is not followed: the call fails.
  virtual Status CreateNoFollow(const std::string& name, std::unique_ptr<File>& out);
  // Makes the entries of the folder that holds name durable (fsync of the folder): the
  // files made, erased and renamed in it so far survive a power cut. By default nothing.
  virtual Status CommitFolder(const std::string& name);
  // The names of the entries of the folder that holds `stem` ("dir/Arch~" lists "dir",
  // "Arch~" the current folder) that begin with stem's last part, each with its folder
  // before it as in stem. Links and folders are listed too (Facts tells them apart). By
  // default none.
  virtual Status ListNames(const std::string& stem, std::vector<std::string>& names);
  // free := the bytes an ordinary user may still write on the file system that holds
  // name (the target's, through a link; its folder's when it does not exist); volume :=
  // a number that is the same for names on one file system. Unknown: as good as endless.
  virtual Status FreeSpace(const std::string& name, uint64_t& free, uint64_t& volume);
  // Opens name, creating it empty when it is missing (created := true; exclusively, so
  // that of two callers at once one creates and the other opens), and never following a
  // symbolic link in its place (the call fails). A file made here is readable by its
  // owner only until TakeAccessOf gives it other bits.
  virtual Status OpenOrCreateNoFollow(const std::string& name, bool read_only,
                                      std::unique_ptr<File>& out, bool& created);
  // A clock in microseconds, and a pause of about that long, for waiting on locks.
  virtual uint64_t NowMicros();
  virtual void Pause(uint64_t micros);
};

// The services the store uses now: the POSIX ones unless a test installed others.
FileServices& Files();
// Installs services (not owned; must outlive their use); nullptr restores POSIX.
void SetFileServices(FileServices* services);
// The POSIX implementation.
FileServices& PosixFiles();

}  // namespace store
