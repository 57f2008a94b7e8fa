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

participant::ClubLock::Outcome ClubReader::TakeReadLock(participant::ClubLock& lock) {
  return lock.Acquire(participant::kParticipantFileblock);
}

ClubReader::Outcome ClubReader::Read(Reading& reading) {
  reading = Reading{};
  participant::ClubLock lock;
  switch (TakeReadLock(lock)) {
    case participant::ClubLock::Outcome::kHeld: break;
    case participant::ClubLock::Outcome::kInUse: reading.message = lock.message() + "\n"; return Outcome::kInUse;
    case participant::ClubLock::Outcome::kFailed: reading.message = lock.message() + "\n"; return Outcome::kFailed;
  }
  reading.mark = MarkFiles();
  Fileblock* fileblock = nullptr;
  FileblockOpen(fileblock, participant::kParticipantFileblock, true, false, false, false);
  if (!IsamSuccess) {
    const int error = IsamError;
    reading.message = CannotOpenText(error, where_);  // a journal waiting for its replay, too
    return Outcome::kFailed;
  }
  std::ostringstream told;
  const bool walked = WalkParticipants(fileblock, participant::kKeyLastName, told, reading.skipped,
                                       [&](const participant::ParticipantRecord& r) { reading.records.push_back(r); });
  FileblockClose(fileblock);
  reading.message = told.str();
  return walked ? Outcome::kRead : Outcome::kFailed;
}

}  // namespace tool
