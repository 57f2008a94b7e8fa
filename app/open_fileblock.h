// The participant fileblock of the run: opening it, the repairs offered when that
// fails, its rebuild with the progress line, and the F10 Rebuild command.
//
// ClubFiles holds the one fileblock handle of the program (null while it is closed)
// and the club lock (participant/club_lock.h), which the program holds from its first open to
// its end so that archery-tool or a second program cannot work on the same files at once.
// The fileblock is named "Arch" in the working directory; tests name one elsewhere.
//
// OpenParticipantFileblock asks the operator on the message line (dialogue.h):
//   open failed with kErrNotClosed      "Index file defective. Rebuild it?" [Y]
//   kErrFileNotFound, Arch.SAV present  "Only data save file found. Rebuild fileblock?" [Y]
//   kErrFileNotFound, no save file      "Data file does not exist. Create new?" [Y]
//   any other error n                   "Data error n. Attempt rebuild?" [Y]
// Yes repairs and opens again (a failed rebuild leads to the same question again), No
// gives up. A rebuild that refuses to start, changing nothing, says why in a notice: an
// Arch.SAV older than the data, a symbolic link named Arch.MSG, too little disk space
// (the space needed and free). A fileblock that opens with an Arch.SAV beside it gets
// the notice "Old Arch.SAV found: remove it; F10 refuses while it is there". Files that
// another program holds are refused with a notice before anything is touched; so are a
// folder or files that cannot be written (their permissions, a read-only file system:
// participant/write_access.h), where no repair could work: the notice says why, e.g.
// "The club's files cannot be written: permission denied.", and no question is asked.
//
// The record store must be started; AppState::save_mode_flag (app_state.h) chooses Save
// mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "participant/club_lock.h"
#include "participant/participant.h"
#include "store/errors.h"
#include "store/isam.h"

namespace app {

struct ClubFiles {
  std::string name = participant::kParticipantFileblock;
  Fileblock* fileblock = nullptr;
  participant::ClubLock lock;
};

// The one instance.
ClubFiles& Club();

inline constexpr std::string_view kFilesInUse = "The club's files are in use by another program.";

// True when the fileblock is open (Club().fileblock); false when the operator declined
// every repair offered, or another program holds the files. failure: the error of the
// last open that failed (kErrRecordTooShort or kErrHeaderIndexCount for a fileblock of
// another layout), ok when none did.
bool OpenParticipantFileblock();
bool OpenParticipantFileblock(store::Status& failure);

// Turns automatic repositioning on for the five indexes (after every open).
void SetAutoRepositionForAllKeys(Fileblock* fileblock);

// Rebuilds the closed fileblock from its data records (or its save file) with the
// participant keys, showing the progress on the message line. The rebuild's result.
store::Status RebuildParticipantFileblock();

// The rebuild's progress procedure: its line (participant::RebuildProgressText) on the message
// line, brought to the terminal at most once a clock tick.
void ShowRebuildProgress(int key_number, std::int32_t records_read, std::int32_t records_written);

// ---- F10 Rebuild ----
//
// Closes the fileblock, rebuilds it from its data records and opens it
// again, then shows the Last Name order from its first participant.
//
// Before the close, the refusals a rebuild would give (an Arch.SAV beside the open
// fileblock, a symbolic link named Arch.MSG, too little disk space) are told in a
// notice and the program goes on with nothing changed.
//
// Between the close and the new open nothing else runs; a failure there cannot leave
// the command loop with a closed fileblock, so it ends the program: the close fails
// (IsamError notice), the rebuild fails ("Unable to rebuild data files"), or the open
// fails (IsamError notice). When the folder or the files cannot be written the rebuild
// could not work: the notice says why and the fileblock stays open, untouched. The
// fileblock must be open.

// True when the fileblock is open again; false when the program must end.
bool RebuildCommand();

}  // namespace app
