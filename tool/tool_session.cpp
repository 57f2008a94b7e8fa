/*
 * Takes a command into the club's folder, starts the record store, takes the club lock and opens
 * the fileblock, then undoes these steps when the session ends. Begin runs the first three in
 * order and stops at the first failure; Open or OpenForReading follows. The order counts: the
 * files are named relative to the working directory, and StartStore sets shared_, which the lock
 * and the opens pass on. Store calls tell their outcome through IsamSuccess and IsamError, read
 * right after the call; failures become a message on err_ and a false return.
 */
#include "tool/tool_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "participant/club_stations.h"
#include "participant/participant.h"
#include "participant/write_access.h"
#include "store/errors.h"
#include "store/rebuild_check.h"
#include "text/message_text.h"

namespace tool {

std::string IsamErrorText(int error) {
  return "IsamError " + std::to_string(error) + " (" + store::ErrorText(error) + ")";
}

// A name that starts at the root stands alone; otherwise "club" and "a.csv" give "club/a.csv", and
// "club/" gets no second slash.
std::string DisplayPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || name.starts_with('/')) return name;
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

std::string ByteCount(uint64_t bytes) {
  const std::string plain = std::to_string(bytes);
  std::string digits;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is still to come: 1234567 has six left
    // at i = 1 and three at i = 4, giving "1,234,567 bytes (1.2 MiB)".
    if (i > 0 && (plain.size() - i) % 3 == 0) digits += ',';
    digits += plain[i];
  }
  char mib[32];
  std::snprintf(mib, sizeof mib, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return digits + " bytes (" + mib + " MiB)";
}

std::vector<std::string> WorkingFilesLeft() {
  std::vector<WorkingFile> files;
  FileblockWorkingFiles(participant::kParticipantFileblock, files);
  std::vector<std::string> lines;
  for (const WorkingFile& file : files) {
    const std::string_view name = file.name;
    // The ending alone tells the kind; a name with neither ending is described as the key sort's
    // scratch file.
    const char* what = name.ends_with(".IX")    ? "the new index file of a rebuild that was stopped"
                       : name.ends_with(".SAV") ? "a copy of Arch.DAT that a stopped rebuild was making"
                                                : "the key sort's scratch file of an import or rebuild that was stopped";
    lines.push_back(text::ShownInMessage(file.name) + ", " + ByteCount(file.size) + ": " + what +
                    "; the next 'archery-tool rebuild' removes it (or remove it while no program uses the files)");
  }
  return lines;
}

ToolSession::ToolSession(std::ostream& err) : err_(err) {}

// Runs after a failure at any step, so it undoes only what was reached. The fileblock is closed
// while the store still runs, and the lock is let go only after the store has stopped, so that no
// other program gets the files while this one may still write them. The folder is left last.
ToolSession::~ToolSession() {
  if (fileblock_ != nullptr) Close();
  if (store_started_) StopRecordStore();
  lock_.Release();
  if (previous_directory_ >= 0) {
    if (fchdir(previous_directory_) != 0) err_ << "archery-tool: cannot return to the starting directory\n";
    close(previous_directory_);
  }
}

bool ToolSession::EnterDirectory(const std::string& dir) {
  if (dir.empty()) return true;
  // A descriptor rather than a path, so the way back still works if the starting directory is
  // renamed meanwhile.
  const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) {
    err_ << "archery-tool: cannot note the current directory: " << std::strerror(errno) << "\n";
    return false;
  }
  if (chdir(dir.c_str()) != 0) {
    err_ << "archery-tool: cannot work in " << text::ShownInMessage(dir) << ": " << std::strerror(errno) << "\n";
    close(here);
    return false;
  }
  // Noted only once chdir has worked: the destructor takes a descriptor here as the sign that
  // there is a folder to return from.
  previous_directory_ = here;
  directory_ = dir;
  return true;
}

// Begins with a space so that it can be put straight into a sentence, and is empty when no folder
// was given.
std::string ToolSession::where() const {
  return directory_.empty() ? std::string() : " in " + text::ShownInMessage(directory_);
}

bool ToolSession::StartStore() {
  const participant::StationsSetting stations = participant::ReadStations();
  // A line that says neither word is refused: the stations would not agree. A club.conf
  // that cannot be read at all is single-user operation; should stations be running, the
  // club lock refuses this program as it would any single-user one.
  if (stations.bad_line) {
    err_ << "archery-tool: " << stations.error << " (archery-tool stations shared|single sets it)\n";
    return false;
  }
  shared_ = stations.mode == participant::StationsMode::kShared;
  StartRecordStore(shared_ ? 1 : 0, 10000, 0);
  if (!IsamSuccess) {
    err_ << "archery-tool: the record store does not start: " << IsamErrorText(IsamError) << "\n";
    return false;
  }
  // Set only after a successful start, so the destructor never stops a store that did not start.
  store_started_ = true;
  participant::CheckReplaysWithParticipantKeys();
  return true;
}

// Must follow StartStore: before that shared_ does not yet reflect club.conf.
bool ToolSession::TakeLock() {
  if (lock_.Acquire(participant::kParticipantFileblock, shared_) == participant::ClubLock::Outcome::kHeld) return true;
  err_ << "archery-tool: " << lock_.message() << "\n";
  return false;
}

bool ToolSession::Begin(const std::string& dir) {
  return EnterDirectory(dir) && StartStore() && TakeLock();
}

std::string CannotOpenText(int error, const std::string& where) {
  const std::string head = "cannot open the fileblock " + std::string(participant::kParticipantFileblock) + where + ": ";
  // The store tells a refusal of the system only as an operating-system error (or, for
  // the index file, as a defective one): the words come from a look at the files.
  if (const std::string unreadable = participant::WhyClubFilesCannotBeRead(participant::kParticipantFileblock);
      !unreadable.empty() && error != store::kErrFileNotFound) {
    return head + unreadable + "\n";
  }
  if (error == store::kErrJournalReadOnly) {
    return head +
           "Arch.DIA holds a change cut short in Save mode, which only a user who may write the club's files can "
           "put in place (any archery-tool command of theirs, or the club program, does it first)\n";
  }
  // From here the store's error is told, with advice added where there is some. Arch.SAV is looked
  // for before the not-closed and short-read cases, because a stopped rebuild can cause those too
  // and then has to be finished.
  std::string text = head + IsamErrorText(error) + "\n";
  if (error == store::kErrFileNotFound) {
    text += "  (no Arch.DAT here: 'archery-tool create' makes an empty one";
    if (FileExists("Arch.SAV")) text += "; Arch.SAV is left by a rebuild: 'archery-tool rebuild' finishes it";
    text += ")\n";
  } else if (FileExists("Arch.SAV")) {
    // A rebuild cut off leaves the data file missing, unclean or shorter than its header.
    text += "  (Arch.SAV holds the records of a rebuild that did not finish: 'archery-tool rebuild' finishes it)\n";
  } else if (error == store::kErrNotClosed || error == store::kErrShortRead) {
    text += "  ('archery-tool rebuild' makes the fileblock usable again from its data records)\n";
  }
  return text;
}

bool ToolSession::Open(bool save_mode) {
  FileblockOpen(fileblock_, participant::kParticipantFileblock, false, false, save_mode, shared_);
  if (IsamSuccess) return true;
  return ReportOpenFailure(IsamError, false);
}

// Tries read-only first, and opens for writing only for errors that a writer can mend and only
// when nothing keeps this user from writing the files. After such a second open the fileblock is a
// writable one, though the caller just reads.
bool ToolSession::OpenForReading() {
  FileblockOpen(fileblock_, participant::kParticipantFileblock, true, false, false, shared_);
  if (IsamSuccess) return ReadLock();
  // Kept in a local because the checks and the second open come before it is reported.
  const int error = IsamError;
  if (error == store::kErrJournalReadOnly &&
      participant::WhyClubFilesCannotBeWritten(participant::kParticipantFileblock).empty()) {
    return Open(false) && ReadLock();
  }
  // In shared operation a read-only open also meets what only a station that may write
  // mends: a writer that died (its journal is replayed by the next lock) or a station file
  // not made yet.
  if (shared_ && (error == store::kErrNotClosed || (error == store::kErrFileNotFound && FileExists("Arch.DAT"))) &&
      participant::WhyClubFilesCannotBeWritten(participant::kParticipantFileblock).empty()) {
    return Open(false) && ReadLock();
  }
  return ReportOpenFailure(error, true);
}

// Always returns false, so callers can return its result directly. The cases run from the
// particular to the general, and each one that matches ends the report. Clearing fileblock_ keeps
// Close and the destructor from closing something that never opened.
bool ToolSession::ReportOpenFailure(int error, bool reading) {
  fileblock_ = nullptr;
  if (store::ErrorKindOf(error) == store::ErrorKind::kTryAgain) {
    err_ << "archery-tool: the files" << where() << " are in use by another station: " << IsamErrorText(error)
         << "; try again when it has finished\n";
    return false;
  }
  // A folder with only Arch.SAV does not count as empty: it passes on to CannotOpenText, which
  // points to the rebuild.
  if (error == store::kErrFileNotFound && !HasClubFiles()) {
    err_ << "archery-tool: no club files in " << folder() << " (archery-tool create makes them)\n";
    return false;
  }
  if (error == store::kErrFileNotFound && shared_ && FileExists("Arch.DAT")) {
    err_ << "archery-tool: the station file Arch.LCK of shared operation" << where()
         << " is not there, and this user may not make it (any station, or archery-tool run by a user who may "
            "write the club's files, makes it)\n";
    return false;
  }
  err_ << "archery-tool: " << CannotOpenText(error, where());
  // A write the system refused is only an operating-system error to the store.
  if (!reading && (error == store::kErrOs || error == store::kErrInvalidAccess)) {
    if (const std::string why = participant::WhyClubFilesCannotBeWritten(participant::kParticipantFileblock);
        !why.empty()) {
      err_ << "  (" << why << ")\n";
    }
  }
  return false;
}

// Single-user operation needs no read lock, since the club lock already keeps others out. On
// failure the fileblock stays open, and the destructor closes it.
bool ToolSession::ReadLock() {
  if (!shared_ || fileblock_ == nullptr) return true;
  // A read lock is tried for a short while per call: 50 calls wait about 2 s in all.
  for (int attempt = 0; attempt < 50; ++attempt) {
    FileblockReadLock(fileblock_);
    // Only "try again" is worth repeating; success or any other error ends the loop at once. At
    // about 2 s for 50 calls, each waits some 40 ms.
    if (IsamSuccess || IsamErrorKind() != store::ErrorKind::kTryAgain) break;
  }
  if (IsamSuccess) return true;
  err_ << "archery-tool: the files" << where() << " cannot be read now: " << IsamErrorText(IsamError)
       << (IsamErrorKind() == store::ErrorKind::kTryAgain
               ? "; another station is changing them (a rebuild?), try again"
               : "")
       << "\n";
  return false;
}

// One file of the four is enough, so that the remains of a stopped rebuild or a lone journal are
// not reported as a folder without club files.
bool ToolSession::HasClubFiles() const {
  return FileExists("Arch.DAT") || FileExists("Arch.IX") || FileExists("Arch.SAV") || FileExists("Arch.DIA");
}

std::string ToolSession::folder() const {
  if (!directory_.empty()) return text::ShownInMessage(directory_);
  // The error_code form does not throw, so a current directory that cannot be named still leaves a
  // usable message.
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  return ec ? std::string("the current directory") : text::ShownInMessage(here);
}

// Does nothing when no fileblock is open. After a failed close the pointer is cleared, so the
// destructor does not close it again and report the same failure twice.
bool ToolSession::Close() {
  if (fileblock_ == nullptr) return true;
  FileblockClose(fileblock_);
  if (IsamSuccess) return true;
  err_ << "archery-tool: closing the fileblock" << where() << " failed: " << IsamErrorText(IsamError) << "\n";
  fileblock_ = nullptr;  // the store closes what is left when it stops
  return false;
}

}  // namespace tool
