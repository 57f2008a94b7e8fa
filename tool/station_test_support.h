// A station of shared operation in a process of its own, for the tests of the programs
// that work beside stations: it takes the club lock shared and opens the fileblock Arch
// of a folder shared (in Save mode), as the club program does, and then does what the
// test tells it: take the write lock and hold it (touching Arch.DAT, as a change would),
// let it go, end. The object kills it when it goes. For *_test.cpp files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "participant/club_lock.h"
#include "participant/participant.h"
#include "store/isam.h"

namespace tool::testing {

class StationProcess {
 public:
  // Starts the station in folder (club.conf there must say stations = shared); ok() when
  // it has the files open.
  explicit StationProcess(const std::string& folder) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(to[1]);
      close(from[0]);
      Run(folder, to[0], from[1]);
    }
    close(to[0]);
    close(from[1]);
    to_ = to[1];
    from_ = from[0];
    ok_ = Answer() == 'y';
  }
  ~StationProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
  }
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;

  bool ok() const { return ok_; }
  // Takes the write lock (true once held) and keeps it until Unlock.
  bool Lock() { return Tell('L') == 'y'; }
  bool Unlock() { return Tell('U') == 'y'; }

 private:
  [[noreturn]] static void Run(const std::string& folder, int in, int out) {
    const auto say = [&](char c) { (void)!write(out, &c, 1); };
    if (chdir(folder.c_str()) != 0) _exit(126);
    StartRecordStore(1, 10000, 0);
    participant::ClubLock lock;
    Fileblock* fb = nullptr;
    if (lock.Acquire(participant::kParticipantFileblock, true) == participant::ClubLock::Outcome::kHeld) {
      FileblockOpen(fb, participant::kParticipantFileblock, false, false, true, true);
    }
    say(IsamSuccess && fb != nullptr ? 'y' : 'n');
    for (char c = 0; read(in, &c, 1) == 1;) {
      if (c == 'L') {
        StoreLockAll();
        const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
        say(IsamSuccess && utimensat(AT_FDCWD, "Arch.DAT", now, 0) == 0 ? 'y' : 'n');
      } else if (c == 'U') {
        StoreUnlockAll();
        say(IsamSuccess ? 'y' : 'n');
      }
    }
    _exit(0);
  }
  char Tell(char c) {
    if (write(to_, &c, 1) != 1) return 0;
    return Answer();
  }
  char Answer() {
    char c = 0;
    return read(from_, &c, 1) == 1 ? c : 0;
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool ok_ = false;
};

}  // namespace tool::testing
