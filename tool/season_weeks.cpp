/*
 * Reads the participants of a season's weeks, one club folder per week. ReadSeasonWeeks first
 * opens the folders and compares their identities, then enters them one by one through the
 * descriptors it kept and has ReadWeek lock, open, walk and close the fileblock there. The current
 * directory belongs to the whole process, so it is changed only around one week's reading and set
 * back after it. The store must already be running.
 */
#include "tool/season_weeks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include "participant/club_lock.h"
#include "participant/write_access.h"
#include "store/errors.h"
#include "store/isam.h"
#include "tool/participant_walk.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

using participant::kParticipantFileblock;

// Owns one file descriptor. A move leaves -1 in the source, so close runs once for a descriptor
// even when the vector holding them grows and moves its elements.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The error lines of a walk, each naming the week: "archery-tool: week 2 (w2): ...".
void TellAsWeek(std::ostream& err, const std::string& week, const std::string& messages) {
  std::istringstream lines(messages);
  const std::string prefix = "archery-tool: ";
  // A line "archery-tool: x" becomes "archery-tool: week 2 (w2): x"; one without the prefix gets
  // it as well.
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix)) line = line.substr(prefix.size());
    err << prefix << week << ": " << line << "\n";
  }
}

// The week in the current directory; false, told on err, when it is refused.
bool ReadWeek(const std::string& week, const std::string& folder, std::ostream& err,
              std::vector<participant::ParticipantRecord>& participants, int& skipped) {
  // Taken before the files are opened, so that a week in use elsewhere is told as such and not as
  // an open error.
  participant::ClubLock lock;
  if (lock.Acquire(kParticipantFileblock) != participant::ClubLock::Outcome::kHeld) {
    err << "archery-tool: " << week << ": " << lock.message() << "\n";
    return false;
  }
  Fileblock* fileblock = nullptr;
  FileblockOpen(fileblock, kParticipantFileblock, true, false, false, false);
  if (!IsamSuccess) {
    const int error = IsamError;
    if (error == store::kErrJournalReadOnly) {
      err << "archery-tool: " << week << ": " << WithExtension(kParticipantFileblock, "DIA")
          << " holds changes a Save-mode session did not finish; the season reads a week only as it "
             "stands (the club program, started in " << folder << ", puts them in place)\n";
      return false;
    }
    // A missing file is left to the message below, which has its own hint; other errors are first
    // explained by file access, if that is the cause.
    if (const std::string unreadable = participant::WhyClubFilesCannotBeRead(kParticipantFileblock);
        !unreadable.empty() && error != store::kErrFileNotFound) {
      err << "archery-tool: " << week << ": " << unreadable << "\n";
      return false;
    }
    err << "archery-tool: " << week << ": cannot open the fileblock " << kParticipantFileblock << ": "
        << IsamErrorText(error) << "\n";
    if (error == store::kErrFileNotFound) {
      err << "  (no Arch.DAT there: not a club folder?)\n";
    } else if (error == store::kErrNotClosed) {
      err << "  (" << (FileExists("Arch.SAV") ? "a rebuild did not finish" : "damaged, or not closed properly")
          << ": 'archery-tool -C " << folder << " rebuild' makes it usable again)\n";
    }
    return false;
  }
  std::ostringstream walk_messages;
  const bool walked = WalkParticipants(fileblock, participant::kKeyLastName, walk_messages, skipped,
                                       [&](const participant::ParticipantRecord& r) { participants.push_back(r); });
  // The walk's messages were collected so that the week can be put into them. They are told
  // whatever the walk returned, and the fileblock is closed before that result counts.
  TellAsWeek(err, week, walk_messages.str());
  FileblockClose(fileblock);
  if (!IsamSuccess) {
    err << "archery-tool: " << week << ": closing the fileblock failed: " << IsamErrorText(IsamError) << "\n";
    return false;
  }
  return walked;
}

}  // namespace

bool ReadSeasonWeeks(const std::vector<std::string>& folders, const std::function<std::string(std::size_t)>& shown,
                     std::ostream& err, SeasonWeeks& weeks) {
  const auto week_name = [&](std::size_t i) { return "week " + std::to_string(i + 1) + " (" + shown(i) + ")"; };
  const Descriptor start(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (start.get() < 0) {
    err << "archery-tool: cannot note the current directory: " << std::strerror(errno) << "\n";
    return false;
  }

  // Every folder first, so that a season refused for one is refused before any is read.
  // A week given twice is the same folder, or another folder whose Arch.DAT is the same
  // file (a link to it).
  using Identity = std::pair<dev_t, ino_t>;
  std::vector<Descriptor> opened;
  std::vector<std::optional<Identity>> folder_ids, data_ids;
  bool sound = true;
  // Gives the index of the first earlier folder with this device and inode, or -1. An empty entry
  // matches nothing.
  const auto seen = [&](const std::vector<std::optional<Identity>>& ids, const struct stat& st) {
    for (std::size_t j = 0; j < ids.size(); ++j) {
      if (ids[j] == Identity{st.st_dev, st.st_ino}) return static_cast<int>(j);
    }
    return -1;
  };
  for (std::size_t i = 0; i < folders.size(); ++i) {
    Descriptor fd(open(folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    std::optional<Identity> folder_id, data_id;
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
      err << "archery-tool: " << week_name(i) << " cannot be read: " << std::strerror(errno) << "\n";
      // The loop goes on, so one run names the other refused folders too.
      sound = false;
    } else if (const int j = seen(folder_ids, st); j >= 0) {
      err << "archery-tool: " << week_name(i) << " is the folder of " << week_name(static_cast<std::size_t>(j))
          << "; a season takes each week once\n";
      sound = false;
    } else {
      // Noted now, because fstatat below fills st anew.
      folder_id = Identity{st.st_dev, st.st_ino};
      const std::string data = WithExtension(kParticipantFileblock, "DAT");
      // The flag 0 follows links, so a linked Arch.DAT has the identity of the file it leads to. A
      // folder without one passes here and is refused when ReadWeek opens it.
      if (fstatat(fd.get(), data.c_str(), &st, 0) == 0) {
        if (const int k = seen(data_ids, st); k >= 0) {
          err << "archery-tool: " << week_name(i) << " holds the " << data << " of "
              << week_name(static_cast<std::size_t>(k)) << "; a season takes each week once\n";
          sound = false;
        }
        data_id = Identity{st.st_dev, st.st_ino};
      }
    }
    // Pushed for refused folders too, so that an index stays the week's: for w1, w2, w1 the lambda
    // gives 0, shown as week 1.
    folder_ids.push_back(folder_id);
    data_ids.push_back(data_id);
    opened.push_back(std::move(fd));
  }
  if (!sound) return false;

  weeks.participants.assign(folders.size(), {});
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Entering by descriptor reads the very folder that was compared above, even if its name has
    // since come to mean another.
    if (fchdir(opened[i].get()) != 0) {
      err << "archery-tool: " << week_name(i) << " cannot be entered: " << std::strerror(errno) << "\n";
      sound = false;
      continue;
    }
    // ReadWeek stands before sound in the &&, so this week is read and its troubles told even when
    // an earlier one was refused.
    sound = ReadWeek(week_name(i), shown(i), err, weeks.participants[i], weeks.skipped) && sound;
    // The caller's relative names count on the starting directory, so failing to return there ends
    // the reading at once.
    if (fchdir(start.get()) != 0) {
      err << "archery-tool: cannot return to the starting directory: " << std::strerror(errno) << "\n";
      return false;
    }
  }
  return sound;
}

}  // namespace tool
