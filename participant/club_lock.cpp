/*
 * Acquire opens the data and save files and takes a flock on each, shared for stations and
 * exclusive otherwise; an exclusive holder then also locks one byte of the station file. The
 * descriptors in fds_ are the locks: while they stay open the locks last, and Release closes them.
 * LockExisting and LockMode add to fds_ and put the reason for a refusal in message_. Refresh
 * works with the name and mode that Acquire stored, so Acquire must come first.
 */
#include "participant/club_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>

#include "store/isam.h"
#include "store/station_locks.h"

namespace participant {
namespace {

// Makes a system message fit after a colon: "Permission denied" becomes "permission denied". The
// cast matters because tolower is undefined for negative char values.
std::string Lowered(std::string words) {
  if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
  return words;
}

// Device and inode together identify a file whatever its name, so a data file renamed to the save
// file is still recognised.
bool SameFile(int fd, const struct stat& st) {
  struct stat held {};
  return fstat(fd, &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino;
}

}  // namespace

ClubLock::~ClubLock() { Release(); }

void ClubLock::Release() {
  for (const int fd : fds_) close(fd);  // closing the last descriptor ends the flock
  // Without this a second Release, such as the destructor's, would close descriptor numbers that
  // may by then belong to other files.
  fds_.clear();
}

constexpr const char* kInUseShared =
    " is in use by stations in shared operation (club.conf says stations = shared); a "
    "single-user program waits until every station has ended";
constexpr const char* kInUseSingle =
    " is in use by a program in single-user operation; the stations of shared operation "
    "wait until it has ended";

ClubLock::Outcome ClubLock::Acquire(std::string_view fileblock_name, bool shared) {
  name_ = std::string(fileblock_name);
  shared_ = shared;
  // Another program may hold the lock for a moment only (serve while it reads, a tool
  // command ending): tried again for a short while before the refusal.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // At least one attempt is made, whatever the time. Each starts with nothing held and gives
  // everything back when it is refused, so a program that sleeps here blocks nobody. Only kInUse
  // is tried again; kFailed returns at once.
  for (;;) {
    Release();
    Outcome outcome = LockExisting();
    if (outcome == Outcome::kHeld && !shared_) outcome = LockMode();
    if (outcome == Outcome::kHeld) return outcome;
    Release();
    if (outcome != Outcome::kInUse || std::chrono::steady_clock::now() >= deadline) return outcome;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ClubLock::Outcome ClubLock::Refresh() { return LockExisting(); }

ClubLock::Outcome ClubLock::LockExisting() {
  message_.clear();
  for (const char* extension : {"DAT", "SAV"}) {
    const std::string path = WithExtension(name_, extension);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // A missing file is passed over. When both are missing the result is kHeld with fds_ empty,
      // so held() is false.
      if (errno == ENOENT) continue;
      // A file the user may not read is the refusal itself, not a failure of the lock.
      message_ = errno == EACCES || errno == EPERM ? path + " cannot be read: " + Lowered(std::strerror(errno))
                                                   : "cannot open " + path + " to lock it: " + std::strerror(errno);
      return Outcome::kFailed;
    }
    struct stat st {};
    bool known = false;
    if (fstat(fd, &st) == 0) {
      // Two separate opens of one file conflict under flock even within a process, so locking a
      // held file again could refuse this object itself. Closing the extra descriptor leaves the
      // lock on the first one alone.
      for (const int held : fds_) known = known || SameFile(held, st);
    }
    if (known) {
      close(fd);
      continue;
    }
    if (flock(fd, (shared_ ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
      const int err = errno;
      // Who holds it: stations share their lock, a single-user program does not.
      const bool by_stations = !shared_ && err == EWOULDBLOCK && flock(fd, LOCK_SH | LOCK_NB) == 0;
      close(fd);
      if (err == EWOULDBLOCK && shared_) {
        message_ = path + kInUseSingle;
        return Outcome::kInUse;
      }
      if (by_stations) {
        message_ = path + kInUseShared;
        return Outcome::kInUse;
      }
      if (err == EWOULDBLOCK) {
        message_ = path + " is in use by another program (the club program or another "
                          "archery-tool); try again when it has finished";
        return Outcome::kInUse;
      }
      message_ = "cannot lock " + path + ": " + std::strerror(err);
      return Outcome::kFailed;
    }
    fds_.push_back(fd);
  }
  return Outcome::kHeld;
}

ClubLock::Outcome ClubLock::LockMode() {
  const std::string path = WithExtension(name_, store::kStationFileExtension);
  // A write lock through fcntl needs a descriptor open for writing, unlike flock. O_NOFOLLOW makes
  // a link under this name an error.
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Outcome::kHeld;  // no station ever ran here
    message_ = "cannot open " + path + " to lock it: " + std::strerror(errno);
    return Outcome::kFailed;
  }
  // The zeroed struct also sets l_pid to 0, which F_OFD_SETLK requires. Such a lock belongs to the
  // open file description, so closing another descriptor of the same file does not drop it.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(store::kModeLockByte);
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const int err = errno;
    close(fd);
    if (err == EAGAIN || err == EACCES) {
      message_ = WithExtension(name_, "DAT") + kInUseShared;
      return Outcome::kInUse;
    }
    message_ = "cannot lock " + path + ": " + std::strerror(err);
    return Outcome::kFailed;
  }
  fds_.push_back(fd);
  return Outcome::kHeld;
}

}  // namespace participant
