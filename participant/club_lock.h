// An exclusive advisory lock (flock) that keeps two programs from working on one
// fileblock at once: the interactive program and archery-tool both take it while they
// have the fileblock open.
//
// The lock is taken on the data file (NAME.DAT) and, when one exists, on the save file
// (NAME.SAV), each opened for reading only: a user who may read the files but not write
// them, and files on read-only media, are locked as well (flock needs no write access). A rebuild renames the data file to the save file and creates a new data
// file: the holder keeps its lock on the old file under its new name, so a second
// program is still refused, and calls Refresh once the new data file exists to lock it
// too. A file that does not exist is not locked (a fileblock about to be created).
//
// Locks are held on descriptors of this object alone and end with it (or with the
// process, however it ends). Not thread-safe; one object per fileblock and process.
//
// Shared operation (club.conf's `stations = shared`, club_stations.h): the stations take
// the same locks shared, so that stations run together while a single-user program and
// stations never do. A single-user program also holds the mode byte of the station file
// (NAME.LCK, when there is one) exclusive: the stations hold it shared for as long as they
// run, whatever became of the data file meanwhile (a rebuild makes a new one). Whichever
// comes second is refused with a message that names the other mode.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace participant {

class ClubLock {
 public:
  static constexpr std::chrono::milliseconds kPatience{300};

  enum class Outcome { kHeld, kInUse, kFailed };

  ClubLock() = default;
  ~ClubLock();
  ClubLock(const ClubLock&) = delete;
  ClubLock& operator=(const ClubLock&) = delete;

  // Locks NAME.DAT and NAME.SAV, those that exist, tried again for up to kPatience while
  // another program holds either (it may be one that holds the lock for a moment). kInUse
  // when it still does (nothing is then held); kFailed when a file cannot be opened or
  // locked for another reason. message() says which in words.
  Outcome Acquire(std::string_view fileblock_name, bool shared = false);
  // Locks the files now bearing the names, when they are other files than those held
  // (after this program re-created the data file). Keeps what it held.
  Outcome Refresh();
  void Release();

  bool held() const { return !fds_.empty(); }
  const std::string& message() const { return message_; }

 private:
  Outcome LockExisting();

  Outcome LockMode();

  std::string name_;
  bool shared_ = false;
  std::vector<int> fds_;
  std::string message_;
};

}  // namespace participant
