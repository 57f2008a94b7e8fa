// An in-memory file system for tests, with faults injected on demand.
//
// Files live in memory, so thousands of runs of a workload are cheap. Each file keeps
// the image that would survive a power cut (what was committed) beside its current
// image; the names keep theirs too. A name made, erased or renamed survives a power cut
// once the folder is committed: by CommitFolder, or by the first Commit of a file made
// by Create (or CreateUnique), as the POSIX services commit the folder then. A folder
// commit makes every directory change before it durable, in order, as a file system's
// journal does. Emptying an existing file by Create is durable at once.
//
// Faults:
//   FailWrite(n, f)   the n-th write from now (1 = the next) fails with f: kDiskFull
//                     stores a part and gives kErrShortWrite, kIoError gives kErrOs,
//                     kNotReady gives kErrNotReady. Truncate counts as a write.
//   FailRead(n, f)    the n-th read from now: kShortRead gives kErrShortRead with part
//                     of the data, kIoError kErrOs, kNotReady kErrNotReady.
//   FailOpen(n, f)    the n-th Create/Open from now fails (kNotReady kErrNotReady,
//                     kTooManyFiles kErrTooManyOpenFiles, kIoError kErrOs).
//   FailCommit(n, f)  the n-th Commit from now fails (kNotReady kErrNotReady, else
//                     kErrOs) and makes nothing durable.
//   CutPowerAfterWrites(k)
//                     the power goes after the k-th write from now: that write and
//                     all before it happen, every later write, truncate and commit is
//                     silently dropped (reported as success, as a dying machine would).
//   LimitSpace(bytes) the files together hold at most `bytes` (a small file system):
//                     a write that would pass it stores what fits and gives
//                     kErrShortWrite (a Truncate that would lengthen a file past it
//                     changes nothing and gives kErrShortWrite), and FreeSpace reports
//                     what is left.
//   Reboot(mode)      brings the machine back: every file becomes its surviving image.
//                     kDropUnsynced keeps only committed data and names; kKeepSomeUnsynced
//                     (seed) also keeps a random subset of the writes made since the last
//                     commit of each file (in any order, as a disk may) and the first few
//                     of the directory changes not committed (in order). Faults and the
//                     cut are cleared. Files still open from before the reboot are dead:
//                     every call on them gives kErrInvalidHandle.
// A write, truncate, commit or directory change after the cut still shows in the current
// image (the dying machine's cache) but never in the surviving one. A file opened twice
// shares one image, as two handles of one file on a disk do. Files have permission bits
// (0644 when made by Create, 0600 by CreateUnique) that TakeAccessOf changes; there are
// no links, folders of their own or owners (a name's folder is its part up to the last
// '/'). Free space is endless unless SetFreeSpace says otherwise (only reported, never
// used up by writes) or LimitSpace bounds it (used up by writes, given back by truncating
// and erasing). Counters: writes() (WriteAt and Truncate calls), reads() (ReadAt calls),
// commits() (Commit and CommitFolder calls) and folder_commits() (CommitFolder calls that
// succeeded) since construction or ResetCounters, failed and dropped calls included.
// FailCommit counts CommitFolder calls too. Byte-range locks are kept per file and per
// File object, as open-file-description locks are: two Files of one file exclude each
// other, closing or destroying a File ends its locks, a reboot ends them all. FailLock(n)
// makes the n-th Lock from now fail as on a file system without locks (kErrLockFailed).
// KillAfterWrites(k) plays the death of a process after its k-th change from now (a
// write, truncate, create, rename or erase): that change and those before it happen, and
// every later one, every commit (of a file or a folder) and change of access is dropped
// (reported as success; a create's handle is on no file) until Revive; the test then
// drops the dead station's handles, which ends its locks. The clock (NowMicros) is the
// machine's own: Pause moves it on at once, so a wait for a lock that never comes costs a
// test nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/file_services.h"

namespace store {

enum class Fault { kNone, kDiskFull, kIoError, kShortRead, kNotReady, kTooManyFiles };

enum class RebootMode { kDropUnsynced, kKeepSomeUnsynced };

class FaultFiles : public FileServices {
 public:
  FaultFiles();
  ~FaultFiles() override;

  Status Create(const std::string& name, std::unique_ptr<File>& out) override;
  Status Open(const std::string& name, bool read_only, std::unique_ptr<File>& out) override;
  Status Erase(const std::string& name) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Exists(const std::string& name, bool& exists) override;
  Status Facts(const std::string& name, FileFacts& facts) override;
  Status CreateUnique(const std::string& stem, const std::string& suffix, std::string& name,
                      std::unique_ptr<File>& out) override;
  Status CommitFolder(const std::string& name) override;
  Status ListNames(const std::string& stem, std::vector<std::string>& names) override;
  Status FreeSpace(const std::string& name, uint64_t& free, uint64_t& volume) override;
  Status OpenOrCreateNoFollow(const std::string& name, bool read_only,
                              std::unique_ptr<File>& out, bool& created) override;
  uint64_t NowMicros() override;
  void Pause(uint64_t micros) override;

  void SetFreeSpace(uint64_t bytes);
  void LimitSpace(uint64_t bytes);
  uint32_t Mode(const std::string& name) const;  // 0 for a missing file
  void SetMode(const std::string& name, uint32_t mode);

  void FailWrite(int n, Fault fault);
  void FailRead(int n, Fault fault);
  void FailOpen(int n, Fault fault);
  void FailCommit(int n, Fault fault);
  void FailLock(int n);
  void CutPowerAfterWrites(int k);
  void KillAfterWrites(int k);
  bool Killed() const;
  void Revive();
  bool PowerIsCut() const;
  void Reboot(RebootMode mode = RebootMode::kDropUnsynced, uint32_t seed = 0);
  void ClearFaults();

  uint64_t writes() const;
  uint64_t reads() const;
  uint64_t commits() const;
  uint64_t folder_commits() const;
  uint64_t locks() const;  // Lock and Unlock calls
  void ResetCounters();

  // Direct access to the current image of a file, for setting up and checking tests.
  bool Has(const std::string& name) const;
  std::vector<uint8_t> Contents(const std::string& name) const;
  void SetContents(const std::string& name, std::vector<uint8_t> bytes);  // durable at once
  std::vector<std::string> Names() const;

  struct State;  // shared with the open File objects

 private:
  std::shared_ptr<State> state_;
};

// Installs a FaultFiles for the life of the object and restores POSIX afterwards.
class ScopedFaultFiles {
 public:
  ScopedFaultFiles();
  ~ScopedFaultFiles();
  ScopedFaultFiles(const ScopedFaultFiles&) = delete;
  ScopedFaultFiles& operator=(const ScopedFaultFiles&) = delete;
  FaultFiles& operator*() { return files_; }
  FaultFiles* operator->() { return &files_; }
  const FaultFiles& operator*() const { return files_; }
  const FaultFiles* operator->() const { return &files_; }

 private:
  FaultFiles files_;
};

}  // namespace store
