// What every command that works on the fileblock needs, in the order it needs it: the
// directory (-C), the record store started, the club lock held, the fileblock Arch
// open. The destructor undoes each in the opposite order, so a command may return at
// any point. Failures are written to the error stream in words, with the IsamError
// number and its meaning.
//
// One session at a time per process (the record store and the working directory are
// process-wide).
#pragma once

#include <ostream>
#include <cstdint>
#include <string>
#include <vector>

#include "participant/club_lock.h"
#include "store/isam.h"

namespace tool {

// "IsamError 9903 (file not found)".
std::string IsamErrorText(int error);

// A file name as the user's shell would name it: with -C's directory before a relative
// name ("club/in.csv"), else as given.
std::string DisplayPath(const std::string& directory, const std::string& name);

// "52,345,678 bytes (49.9 MiB)"
std::string ByteCount(uint64_t bytes);

// The working files that stopped rebuilds and imports left beside Arch (the store is
// started, in the club folder), each as "NAME, SIZE: what it is; the next rebuild
// removes it". Empty when there are none or they cannot be listed.
std::vector<std::string> WorkingFilesLeft();

// Why the fileblock Arch did not open, and what to do about it, in lines ending "\n":
// "cannot open the fileblock Arch in club: IsamError 9903 (file not found)" and a hint.
// where: " in DIR" or "" (ToolSession::where). Looks in the current directory for
// Arch.SAV.
std::string CannotOpenText(int error, const std::string& where);

class ToolSession {
 public:
  explicit ToolSession(std::ostream& err);
  ~ToolSession();
  ToolSession(const ToolSession&) = delete;
  ToolSession& operator=(const ToolSession&) = delete;

  // Works in dir (when not empty) until the session ends.
  bool EnterDirectory(const std::string& dir);
  bool StartStore();
  bool TakeLock();
  // EnterDirectory, StartStore and TakeLock together.
  bool Begin(const std::string& dir);
  // Opens Arch for reading and writing; a journal left by Save mode is replayed first.
  // In a folder without any of the club's files it says so ("no club files in DIR").
  // In shared operation (club.conf's stations = shared) the store is started networked,
  // the club lock taken shared and the fileblock opened shared.
  bool Open(bool save_mode);
  // Shared operation: takes the read lock of the open fileblock, held to its close, so
  // that what the command reads is one consistent state (a no-op single-user).
  bool ReadLock();
  // Opens Arch for the commands that only read it (check, stats, dump, export, results,
  // print): read-only, so that nothing in the files changes and a user who may read
  // them but not write them, or files on read-only media, serve as well. A journal
  // holding a change cut short in Save mode is put in place first where the files may
  // be written (the open that does it writes, as every open that may write does);
  // where they may not, the command is refused with the reason. In shared operation the
  // read lock is then taken (ReadLock).
  bool OpenForReading();
  bool shared() const { return shared_; }
  // True when any of the fileblock's files (Arch.DAT, .IX, .SAV, .DIA) is in the folder.
  bool HasClubFiles() const;
  // The folder worked in, for messages: -C's DIR as given, else the current directory.
  std::string folder() const;
  // Closes Arch, reporting a failure.
  bool Close();

  Fileblock* fileblock() const { return fileblock_; }
  // " in DIR" when the session works in -C's DIR, else "": for the messages that name
  // the fileblock's files.
  std::string where() const;
  participant::ClubLock& lock() { return lock_; }
  std::ostream& err() { return err_; }

 private:
  bool ReportOpenFailure(int error, bool reading);

  std::ostream& err_;
  std::string directory_;  // -C's directory, for messages
  int previous_directory_ = -1;
  bool store_started_ = false;
  participant::ClubLock lock_;
  bool shared_ = false;
  Fileblock* fileblock_ = nullptr;
};

}  // namespace tool
