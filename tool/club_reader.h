// Reading every participant of the club's fileblock Arch in the current directory for a
// program that only reads it (archery-tool serve), between the changes the other
// programs make.
//
// Single-user operation: a reading takes the club lock (participant/club_lock.h) for as
// long as it reads, opens the fileblock read-only, reads it through in name order,
// closes it and lets the lock go. While another program holds the lock (the club
// program all the time it runs, archery-tool while it works) nothing is read (kInUse).
// So a program starting at the moment of a reading is refused for those milliseconds;
// a reading happens only after the files changed. In shared operation the lock taken
// here becomes the shared stations' read lock (TakeReadLock), the one thing that
// changes.
//
// FilesMark tells cheaply, without the lock, whether the files may have changed since a
// reading: it notes the identity, size and times of Arch.DAT, Arch.IX, Arch.DIA and
// club.conf. The mark of a reading is taken under its lock, so no change can fall
// between the mark and the records.
//
// The record store must be started (one per process); not thread-safe.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "participant/club_lock.h"
#include "participant/participant.h"

namespace tool {

struct FilesMark {
  struct File {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, modified_ns = 0, changed_ns = 0;
    bool operator==(const File&) const = default;
  };
  std::array<File, 4> files;
  bool operator==(const FilesMark&) const = default;
};

FilesMark MarkFiles();

class ClubReader {
 public:
  enum class Outcome { kRead, kInUse, kFailed };

  struct Reading {
    std::vector<participant::ParticipantRecord> records;
    FilesMark mark;
    int skipped = 0;      // index entries naming no readable participant (told in message)
    std::string message;  // kInUse, kFailed, or skipped entries: what happened, in lines ending "\n"
  };

  // where: " in DIR" or "", for the messages.
  explicit ClubReader(std::string where) : where_(std::move(where)) {}

  Outcome Read(Reading& reading);

 private:
  participant::ClubLock::Outcome TakeReadLock(participant::ClubLock& lock);

  std::string where_;
};

}  // namespace tool
