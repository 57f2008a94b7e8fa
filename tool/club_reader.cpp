#include "tool/club_reader.h"

#include <sys/stat.h>

#include <sstream>

#include "participant/club_config.h"
#include "store/errors.h"
#include "store/isam.h"
#include "tool/participant_walk.h"
#include "tool/tool_session.h"

namespace tool {

FilesMark MarkFiles() {
  const std::string names[] = {WithExtension(participant::kParticipantFileblock, "DAT"),
                               WithExtension(participant::kParticipantFileblock, "IX"),
                               WithExtension(participant::kParticipantFileblock, "DIA"),
                               std::string(participant::kClubConfigFile)};
  FilesMark mark;
  for (std::size_t i = 0; i < mark.files.size(); ++i) {
    struct stat st {};
    if (stat(names[i].c_str(), &st) != 0) continue;
    mark.files[i] = {true,
                     static_cast<unsigned long long>(st.st_dev),
                     static_cast<unsigned long long>(st.st_ino),
                     static_cast<long long>(st.st_size),
                     static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     static_cast<long long>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
  }
  return mark;
}

ClubReader::Outcome ClubReader::Read(Reading& reading) {
  reading = Reading{};
  participant::ClubLock lock;
  switch (lock.Acquire(participant::kParticipantFileblock, shared_)) {
    case participant::ClubLock::Outcome::kHeld: break;
    case participant::ClubLock::Outcome::kInUse: reading.message = lock.message() + "\n"; return Outcome::kInUse;
    case participant::ClubLock::Outcome::kFailed: reading.message = lock.message() + "\n"; return Outcome::kFailed;
  }
  Fileblock* fileblock = nullptr;
  // A station that writes holds the others off for a moment: the read lock is tried for
  // a short while per call, 50 calls about 2 s in all.
  const auto in_use = [&](int error) {
    if (fileblock != nullptr) FileblockClose(fileblock);
    reading.message = "the files" + where_ + " are being changed by another station (" + IsamErrorText(error) +
                      ")\n";
    return Outcome::kInUse;
  };
  if (!shared_) reading.mark = MarkFiles();
  FileblockOpen(fileblock, participant::kParticipantFileblock, true, false, false, shared_);
  if (!IsamSuccess && shared_ && IsamError == store::kErrFileNotFound && FileExists("Arch.DAT")) {
    // No station has made the station file yet (or it was removed while none ran): an
    // open that may write makes it, with the data file's access, and the reading goes on.
    FileblockOpen(fileblock, participant::kParticipantFileblock, false, false, false, true);
    if (IsamSuccess) FileblockClose(fileblock);
    fileblock = nullptr;
    if (IsamSuccess) FileblockOpen(fileblock, participant::kParticipantFileblock, true, false, false, true);
  }
  if (!IsamSuccess) {
    const int error = IsamError;
    fileblock = nullptr;
    if (shared_ && store::ErrorKindOf(error) == store::ErrorKind::kTryAgain) return in_use(error);
    reading.message = CannotOpenText(error, where_);  // a journal waiting for its replay, too
    return Outcome::kFailed;
  }
  if (shared_) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      FileblockReadLock(fileblock);
      if (IsamSuccess || IsamErrorKind() != store::ErrorKind::kTryAgain) break;
    }
    if (!IsamSuccess) {
      const int error = IsamError;
      if (store::ErrorKindOf(error) == store::ErrorKind::kTryAgain) return in_use(error);
      FileblockClose(fileblock);
      reading.message = CannotOpenText(error, where_);
      return Outcome::kFailed;
    }
    // Under the read lock no station changes the files: the mark is that of what is read.
    reading.mark = MarkFiles();
  }
  std::ostringstream told;
  const bool walked = WalkParticipants(fileblock, participant::kKeyLastName, told, reading.skipped,
                                       [&](const participant::ParticipantRecord& r) { reading.records.push_back(r); });
  FileblockClose(fileblock);
  reading.message = told.str();
  return walked ? Outcome::kRead : Outcome::kFailed;
}

}  // namespace tool
