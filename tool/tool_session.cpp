#include "tool/tool_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "participant/club_stations.h"
#include "participant/participant.h"
#include "store/errors.h"
#include "text/message_text.h"

namespace tool {

std::string IsamErrorText(int error) {
  return "IsamError " + std::to_string(error) + " (" + store::ErrorText(error) + ")";
}

std::string DisplayPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || name.starts_with('/')) return name;
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

ToolSession::ToolSession(std::ostream& err) : err_(err) {}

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
  previous_directory_ = here;
  directory_ = dir;
  return true;
}

std::string ToolSession::where() const {
  return directory_.empty() ? std::string() : " in " + text::ShownInMessage(directory_);
}

bool ToolSession::StartStore() {
  const participant::StationsSetting stations = participant::ReadStations();
  if (!stations.error.empty()) {
    err_ << "archery-tool: " << stations.error << " (archery-tool stations shared|single sets it)\n";
    return false;
  }
  shared_ = stations.mode == participant::StationsMode::kShared;
  StartRecordStore(shared_ ? 1 : 0, 10000, 0);
  if (!IsamSuccess) {
    err_ << "archery-tool: the record store does not start: " << IsamErrorText(IsamError) << "\n";
    return false;
  }
  store_started_ = true;
  participant::CheckReplaysWithParticipantKeys();
  return true;
}

bool ToolSession::TakeLock() {
  if (lock_.Acquire(participant::kParticipantFileblock, shared_) == participant::ClubLock::Outcome::kHeld) return true;
  err_ << "archery-tool: " << lock_.message() << "\n";
  return false;
}

bool ToolSession::Begin(const std::string& dir) {
  return EnterDirectory(dir) && StartStore() && TakeLock();
}

std::string CannotOpenText(int error, const std::string& where) {
  std::string text = "cannot open the fileblock " + std::string(participant::kParticipantFileblock) + where + ": " +
                     IsamErrorText(error) + "\n";
  if (error == store::kErrFileNotFound) {
    text += "  (no Arch.DAT here: 'archery-tool create' makes an empty one";
    if (FileExists("Arch.SAV")) text += "; Arch.SAV is left by a rebuild: 'archery-tool rebuild' finishes it";
    text += ")\n";
  } else if (error == store::kErrNotClosed) {
    if (FileExists("Arch.SAV")) {
      text += "  (Arch.SAV holds the records of a rebuild that did not finish: 'archery-tool rebuild' finishes it)\n";
    } else {
      text += "  ('archery-tool rebuild' makes the fileblock usable again from its data records)\n";
    }
  }
  return text;
}

bool ToolSession::Open(bool save_mode) {
  FileblockOpen(fileblock_, participant::kParticipantFileblock, false, false, save_mode, shared_);
  if (IsamSuccess) return true;
  const int error = IsamError;
  if (store::ErrorKindOf(error) == 2) {
    fileblock_ = nullptr;
    err_ << "archery-tool: the files" << where() << " are in use by another station: " << IsamErrorText(error)
         << "; try again when it has finished\n";
    return false;
  }
  fileblock_ = nullptr;
  if (error == store::kErrFileNotFound && !HasClubFiles()) {
    err_ << "archery-tool: no club files in " << folder() << " (archery-tool create makes them)\n";
    return false;
  }
  err_ << "archery-tool: " << CannotOpenText(error, where());
  return false;
}

bool ToolSession::ReadLock() {
  if (!shared_ || fileblock_ == nullptr) return true;
  // A read lock is tried for a short while per call: 50 calls wait about 2 s in all.
  for (int attempt = 0; attempt < 50; ++attempt) {
    FileblockReadLock(fileblock_);
    if (IsamSuccess || IsamErrorKind() != 2) break;
  }
  if (IsamSuccess) return true;
  err_ << "archery-tool: the files" << where() << " cannot be read now: " << IsamErrorText(IsamError)
       << (IsamErrorKind() == 2 ? "; another station is changing them (a rebuild?), try again" : "") << "\n";
  return false;
}

bool ToolSession::OpenForReading() { return Open(false) && ReadLock(); }

bool ToolSession::HasClubFiles() const {
  return FileExists("Arch.DAT") || FileExists("Arch.IX") || FileExists("Arch.SAV") || FileExists("Arch.DIA");
}

std::string ToolSession::folder() const {
  if (!directory_.empty()) return text::ShownInMessage(directory_);
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  return ec ? std::string("the current directory") : text::ShownInMessage(here);
}

bool ToolSession::Close() {
  if (fileblock_ == nullptr) return true;
  FileblockClose(fileblock_);
  if (IsamSuccess) return true;
  err_ << "archery-tool: closing the fileblock" << where() << " failed: " << IsamErrorText(IsamError) << "\n";
  fileblock_ = nullptr;  // the store closes what is left when it stops
  return false;
}

}  // namespace tool
