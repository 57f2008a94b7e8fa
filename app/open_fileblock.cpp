// Opening the participant fileblock, its repairs and rebuild, and the F10 command.
#include "app/open_fileblock.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/dialogue.h"
#include "app/screen_layout.h"
#include "console/console.h"
#include "participant/write_access.h"
#include "store/errors.h"
#include "store/rebuild_check.h"
#include "text/text_fit.h"

namespace app {
namespace {

// Locks the club's files as they now exist (a data file just created or rebuilt is a
// new file, locked here too). A refusal is told in a notice.
bool HoldClubLock() {
  ClubFiles& club = Club();
  const participant::ClubLock::Outcome outcome =
      club.lock.held() ? club.lock.Refresh() : club.lock.Acquire(club.name, NetworkInUse());
  if (outcome == participant::ClubLock::Outcome::kHeld) return true;
  // A program of the other mode of operation is named: its message says which.
  const bool other_mode = club.lock.message().find(" operation") != std::string::npos;
  ShowNotice(outcome == participant::ClubLock::Outcome::kInUse && !other_mode ? std::string(kFilesInUse)
                                                                              : club.lock.message(),
             true, true);
  return false;
}

bool SaveFileExists() { return FileExists(WithExtension(Club().name, "SAV")); }

// 840 KB, 52 MB: rounded up, so that "needed" is never shown below what is needed.
std::string SpaceText(std::uint64_t bytes) {
  constexpr std::uint64_t kKilo = 1024;
  constexpr std::uint64_t kMega = 1024 * 1024;
  if (bytes < 10 * kMega) return text::NumberText(static_cast<std::int32_t>((bytes + kKilo - 1) / kKilo)) + " KB";
  const std::uint64_t megabytes = (bytes + kMega - 1) / kMega;
  return text::NumberText(static_cast<std::int32_t>(std::min<std::uint64_t>(megabytes, 2000000000))) + " MB";
}

// Why a rebuild refuses to start (it changes nothing then), in a notice's words; empty
// for any other error.
std::string RefusalText(int error, const RebuildSpace& space) {
  switch (error) {
    case store::kErrStaleSaveFile: return "Arch.SAV is older than Arch.DAT: remove it, then rebuild";
    case store::kErrMessageFileBase + store::kTextErrorLink:
      return "Rebuild refused: Arch.MSG is a symbolic link";
    case store::kErrShortWrite:
      return "Too little disk space to rebuild: " + SpaceText(space.needed) + " needed, " +
             SpaceText(space.free) + " free";
    default: return std::string();
  }
}

// A rebuild for a repair; when it refused to start, the operator is told why.
void RepairByRebuild() {
  const store::Status rebuilt = RebuildParticipantFileblock();
  if (rebuilt.ok()) return;
  RebuildSpace space;
  (void)participant::ParticipantRebuildWouldStart(space, Club().name);
  const std::string refusal = RefusalText(rebuilt.code(), space);
  if (!refusal.empty()) ShowNotice(refusal, true, true);
}

// Every repair writes the club's files. When the folder or the files refuse writing
// (their permissions, a read-only file system) none can work: the operator is told why
// instead of being offered one.
bool RepairCanWork() {
  const std::string why = participant::WhyClubFilesCannotBeWritten(Club().name);
  if (why.empty()) return true;
  ShowNotice(why, true, true);
  return false;
}

// What the operator is offered after a failed open; true when a repair was made (or
// tried) and the open is to be tried again.
bool OfferRepair(int error) {
  ClubFiles& club = Club();
  if (!RepairCanWork()) return false;
  if (error == store::kErrNotClosed) {
    if (!AskYesNo("Index file defective. Rebuild it?", 'Y')) return false;
    RepairByRebuild();
    return true;
  }
  if (error == store::kErrFileNotFound) {
    if (SaveFileExists()) {
      if (!AskYesNo("Only data save file found. Rebuild fileblock?", 'Y')) return false;
      RepairByRebuild();
      return true;
    }
    if (!AskYesNo("Data file does not exist. Create new?", 'Y')) return false;
    // Another station may have made the files since: the open then finds them.
    bool made = false;
    return participant::CreateNewParticipantFileblock(made, club.name);
  }
  if (!AskYesNo("Data error " + text::NumberText(error) + ". Attempt rebuild?", 'Y')) return false;
  RepairByRebuild();
  return true;
}

// A save file beside a fileblock that opened is never a rebuild's own (a rebuild leaves
// the data file missing or unclean until it has finished): it is older than the data,
// and a rebuild would put its records in place of the newer ones, so F10 refuses while
// it is there. The operator is told at each start.
void ReportLeftoverSaveFile() {
  if (SaveFileExists()) ShowNotice("Old Arch.SAV found: remove it; F10 refuses while it is there", true, true);
}

// Whether the open fileblock has exactly the five participant indexes: the fifth
// answers, a sixth is refused as a key number beyond the index count.
bool HasParticipantIndexes(Fileblock* fileblock) {
  KeyCount(fileblock, participant::kParticipantKeyCount);
  if (!IsamSuccess) return false;
  KeyCount(fileblock, participant::kParticipantKeyCount + 1);
  return IsamError == store::kErrBadKeyNumber;
}

// A data file whose header gives another record length or index count (a damaged
// header, or another program's fileblock) would be read and rewritten in slots of the
// wrong size, or fail at the first missing index, every time the program starts. It is
// closed again and reported as a data error, whose rebuild makes the fileblock anew
// from the records read in their true length.
store::Status CheckParticipantLayout(Fileblock*& fileblock) {
  store::Status error;
  if (RecordLength(fileblock) != participant::kParticipantSize) {
    error = store::Status(store::kErrRecordTooShort);
  } else if (!HasParticipantIndexes(fileblock)) {
    error = store::Status(store::kErrHeaderIndexCount);
  } else {
    return store::Status::Ok();
  }
  FileblockClose(fileblock);
  return error;
}

// One open of the fileblock and the check of its layout.
store::Status OpenOnce(ClubFiles& club) {
  FileblockOpen(club.fileblock, club.name, false, false, State().save_mode_flag, NetworkInUse());
  if (!IsamSuccess) return store::Status(IsamError);
  return CheckParticipantLayout(club.fileblock);
}

}  // namespace

ClubFiles& Club() {
  static ClubFiles club;
  return club;
}

bool OpenParticipantFileblock() {
  store::Status failure;
  return OpenParticipantFileblock(failure);
}

bool OpenParticipantFileblock(store::Status& failure) {
  ClubFiles& club = Club();
  failure = store::Status::Ok();
  if (!HoldClubLock()) return false;
  for (;;) {
    failure = OpenOnce(club);
    if (failure.ok()) {
      ReportLeftoverSaveFile();
      return true;
    }
    // Shared operation: another station holds the files for a while (a rebuild).
    if (store::ErrorKindOf(failure.code()) == store::ErrorKind::kTryAgain) {
      if (AskYesNo("The file is presently in use. Try again?", 'Y')) continue;
      return false;
    }
    if (!OfferRepair(failure.code()) || !HoldClubLock()) return false;
  }
}

void SetAutoRepositionForAllKeys(Fileblock* fileblock) {
  for (int key = 1; key <= participant::kParticipantKeyCount; ++key) SetAutoReposition(fileblock, key, true);
}

store::Status RebuildParticipantFileblock() {
  // The new data file exists from the first progress report on; it is locked at once so
  // that no other program takes it while the old one lies under the save file's name.
  bool relocked = false;
  SetRebuildProgressProc([&relocked](int key_number, std::int32_t count, std::int32_t written,
                                     std::span<const std::uint8_t>) {
    if (!relocked) {
      relocked = true;
      // A refusal stops the rebuild; the save file keeps every record.
      if (Club().lock.Refresh() != participant::ClubLock::Outcome::kHeld) return false;
    }
    ShowRebuildProgress(key_number, count, written);
    return true;
  }, RebuildRecords::kNotNeeded);  // the passes per index read no record for it
  const store::Status rebuilt(participant::RebuildParticipantFiles(Club().name) ? 0 : IsamError);
  SetRebuildProgressProc({});  // the procedure above refers to this call's state
  return rebuilt;
}

void ShowRebuildProgress(int key_number, std::int32_t records_read, std::int32_t records_written) {
  ShowMessageLine(participant::RebuildProgressText(key_number, records_read, records_written));
  // Nothing waits for input during a rebuild, so the line is sent to the terminal here,
  // as often as the clock ticks rather than for every record.
  static std::uint32_t shown_tick = ~std::uint32_t{0};
  const std::uint32_t tick = console::ClockTicks();
  if (tick != shown_tick) {
    shown_tick = tick;
    console::UpdateScreen();
  }
}

// ---- F10 Rebuild ----

bool RebuildCommand() {
  // The refusals a rebuild would give, told before the fileblock is closed: nothing is
  // changed and the program goes on.
  RebuildSpace space;
  std::string refusal;
  if (SaveFileExists()) {
    refusal = "Rebuild refused: remove the old Arch.SAV first";
  } else if (!participant::ParticipantRebuildWouldStart(space, Club().name)) {
    refusal = RefusalText(IsamError, space);
    if (refusal.empty()) {
      ShowIsamError(IsamError);
      return true;
    }
  }
  if (!refusal.empty()) {
    ShowNotice(refusal, true, true);
    return true;
  }
  ShowHeaderLine(" Rebuild ");
  if (!RepairCanWork()) return true;  // nothing was closed: back to the list
  ShowMessageLine("Please wait... ");
  FileblockClose(Club().fileblock);
  if (!IsamSuccess) {
    ShowIsamError(IsamError);
    return false;
  }
  if (!RebuildParticipantFileblock().ok()) {
    ShowNotice("Unable to rebuild data files", true, true);
    return false;
  }
  if (store::Status failure; !OpenParticipantFileblock(failure)) {
    ShowIsamError(failure.code());
    return false;
  }
  SetAutoRepositionForAllKeys(Club().fileblock);
  ShowListFromTheStart();
  return true;
}

}  // namespace app
