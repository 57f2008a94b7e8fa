// Reading every participant of the club's fileblock Arch in the current directory for a
// program that only reads it (archery-tool serve), between the changes the other
// programs make.
//
// Single-user operation: a reading takes the club lock (participant/club_lock.h) for as
// long as it reads, opens the fileblock read-only, reads it through in name order,
// closes it and lets the lock go. While another program holds the lock (the club
// program all the time it runs, archery-tool while it works) nothing is read (kInUse).
// A program starting at the moment of a reading waits those milliseconds (the club
// lock is tried again for a short while); a reading happens only after the files
// changed.
//
// Shared operation (club.conf's stations = shared): the reader is one more station that
// only reads. It takes the club lock shared, beside the running stations, opens the
// fileblock read-only and shared (taking no station number) and reads it through under
// the fileblock's read lock, so that what it reads is the state one finished change left;
// kInUse only while a station holds the write lock for longer than the read lock waits
// (a rebuild), or a single-user program has the files.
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

  // where: " in DIR" or "", for the messages; shared: shared operation (the record
  // store then started networked).
  ClubReader(std::string where, bool shared) : where_(std::move(where)), shared_(shared) {}

  Outcome Read(Reading& reading);
  bool shared() const { return shared_; }

 private:
  std::string where_;
  bool shared_;
};

}  // namespace tool
