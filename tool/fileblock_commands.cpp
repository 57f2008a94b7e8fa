// create and rebuild: making the fileblock's files anew.
#include <cstdio>
#include <filesystem>

#include "participant/participant.h"
#include "text/cp437.h"
#include "text/message_text.h"
#include "store/errors.h"
#include "store/rebuild_check.h"
#include "tool/commands.h"
#include "tool/progress_line.h"
#include "tool/stop_signals.h"
#include "text/message_text.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

// Tells why a rebuild refused to start, having changed nothing; false for another error.
bool ExplainRefusal(int error, const RebuildSpace& space, std::ostream& err) {
  switch (error) {
    case store::kErrStaleSaveFile:
      err << "archery-tool: the rebuild did nothing: Arch.SAV, the save file a rebuild works from, lies\n"
             "  beside Arch.DAT, which was closed properly. No rebuild leaves that: Arch.SAV is older than\n"
             "  the data, and rebuilding would put its participants in place of the newer ones.\n"
             "  Remove Arch.SAV if Arch.DAT holds the participants to keep; to go back to Arch.SAV's\n"
             "  participants instead, move Arch.DAT and Arch.IX out of the way first.\n";
      return true;
    case store::kErrShortWrite:
      err << "archery-tool: the rebuild did nothing: it needs " << ByteCount(space.needed)
          << " free for the new files,\n  and the disk has " << ByteCount(space.free)
          << " free. Free some space and run 'archery-tool rebuild' again.\n";
      return true;
    case store::kErrMessageFileBase + store::kTextErrorLink:
      err << "archery-tool: the rebuild did nothing: Arch.MSG is a symbolic link. The rebuild writes the\n"
             "  participants it drops into Arch.MSG and never through a link: remove or rename the link.\n";
      return true;
    case store::kErrNothingToRebuild:
      err << "archery-tool: nothing to rebuild: neither Arch.DAT nor Arch.SAV is here ('archery-tool\n"
             "  create' makes an empty fileblock)\n";
      return true;
    default:
      return false;
  }
}

}  // namespace

int CreateCommand(const ToolArguments& args, Streams io) {
  // A folder named that is not there yet is made, with the folders above it, as a new
  // repository's is: a club's folder is where its files begin.
  bool made_folder = false;
  if (!args.directory.empty()) {
    std::error_code ec;
    if (!std::filesystem::exists(args.directory, ec)) {
      made_folder = std::filesystem::create_directories(args.directory, ec);
      if (ec) {
        io.err << "archery-tool: cannot make the folder " << text::ShownInMessage(args.directory) << ": "
               << ec.message() << "\n";
        return kExitFailed;
      }
    }
  }
  ToolSession session(io.err);
  if (!session.Begin(args.directory)) return kExitFailed;
  if (!args.force) {
    if (FileExists("Arch.DAT") || FileExists("Arch.IX")) {
      io.err << "archery-tool: a fileblock Arch exists here already; 'create --force' erases it and "
                "starts empty\n";
      return kExitFailed;
    }
    if (FileExists("Arch.SAV")) {
      io.err << "archery-tool: Arch.SAV holds the records of an interrupted rebuild; 'archery-tool "
                "rebuild' restores them ('create --force' would start empty beside it)\n";
      return kExitFailed;
    }
  }
  // Without --force nothing is replaced, not even files a station made since the look
  // above: the create looks again under the write lock.
  bool made = true;
  if (!(args.force ? participant::CreateParticipantFileblock() : participant::CreateNewParticipantFileblock(made))) {
    io.err << "archery-tool: creating the fileblock" << session.where() << " failed: " << IsamErrorText(IsamError) << "\n";
    return kExitFailed;
  }
  if (!made) {
    io.err << "archery-tool: a fileblock Arch exists here already (made by another program just now); 'create "
              "--force' erases it and starts empty\n";
    return kExitFailed;
  }
  session.lock().Refresh();  // the data file is a new file now
  if (!args.quiet) {
    io.out << "create: an empty fileblock Arch (Arch.DAT, Arch.IX)"
           << (made_folder ? " in the new folder " + text::ShownInMessage(args.directory) : std::string()) << "\n";
  }
  // A save file of the fileblock replaced would be older than the new one: left here, a
  // rebuild would restore its participants over the ones added from now on.
  std::error_code error;
  if (std::filesystem::remove("Arch.SAV", error)) {
    if (!args.quiet) io.out << "create: Arch.SAV, the save file of the fileblock replaced, removed\n";
  } else if (error) {
    io.err << "archery-tool: the new fileblock is made, but Arch.SAV (the save file of the one replaced)\n"
              "  cannot be removed: " << error.message() << ". Remove it before any rebuild.\n";
    return kExitFailed;
  }
  return kExitOk;
}

int RebuildCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory)) return kExitFailed;
  RebuildSpace space;
  if (!participant::ParticipantRebuildWouldStart(space)) {
    const int error = IsamError;
    if (!ExplainRefusal(error, space, io.err)) {
      io.err << "archery-tool: cannot look at the files to rebuild: " << IsamErrorText(error) << "\n";
    }
    return kExitFailed;
  }

  // The work: one pass copying the slots, then one pass per index over the records.
  std::int64_t slots = 0;
  for (const char* file : {"Arch.SAV", "Arch.DAT"}) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error) {
      slots = static_cast<std::int64_t>(size / participant::kParticipantSize) - 1;  // slot 0: the header
      break;
    }
  }
  ProgressLine progress(io.err, io.progress_on_terminal && !args.quiet, "rebuild");
  const int passes = 1 + participant::kParticipantKeyCount;
  progress.SetTotal(slots * passes);
  int32_t copied = 0;
  bool relocked = false;
  int stopped_by = 0;
  int last_key = -1;
  // The record is not looked at: the passes per index read none for it.
  SetRebuildProgressProc([&](int key_number, int32_t count, int32_t written, std::span<const uint8_t>) {
    if (key_number == 0) copied = written;
    // The new data file exists from the first record on: lock it too, so no other
    // program takes it while the old one lies under the save file's name.
    if (!relocked) {
      relocked = true;
      if (session.lock().Refresh() != participant::ClubLock::Outcome::kHeld) {
        progress.messages() << "archery-tool: " << session.lock().message() << "\n";
        return false;  // stops the rebuild; the save file keeps every record
      }
    }
    if (const int signal = StopSignal()) {
      stopped_by = signal;
      return false;  // as above: the next rebuild starts again from the save file
    }
    if (key_number != last_key) {
      last_key = key_number;
      progress.SetStage(key_number == 0 ? std::string("copying the records")
                                        : "index " + std::to_string(key_number) + " of " +
                                              std::to_string(participant::kParticipantKeyCount));
    }
    progress.Update(count, static_cast<std::int64_t>(key_number) * slots + count);
    return true;
  }, RebuildRecords::kNotNeeded);
  RebuildSummary summary;
  const bool rebuilt = participant::RebuildParticipantFiles(participant::kParticipantFileblock, &summary);
  const int error = IsamError;
  SetRebuildProgressProc({});
  progress.Finish();
  session.lock().Refresh();
  if (!rebuilt) {
    if (stopped_by != 0) {
      io.err << "archery-tool: the rebuild was stopped by " << SignalName(stopped_by) << "\n";
    } else if (ExplainRefusal(error, space, io.err)) {
      // The same checks again at the start of the rebuild: they may have found otherwise.
      return kExitFailed;
    } else {
      io.err << "archery-tool: the rebuild" << session.where() << " failed"
             << (summary.failedFile.empty() ? std::string()
                                            : " on " + text::ShownInMessage(summary.failedFile) +
                                                  " (the key sort's scratch file)")
             << ": " << IsamErrorText(error) << "\n";
    }
    if (FileExists("Arch.SAV")) {
      io.err << "  Arch.SAV keeps the old records; 'archery-tool rebuild' starts again from it\n";
    }
    return stopped_by != 0 ? ExitForSignal(stopped_by) : kExitFailed;
  }
  if (!session.Open(false)) return kExitFailed;
  const int32_t records = RecordCount(session.fileblock());
  // The first participant kept with a damaged mark, named for the operator to look at.
  std::string kept;
  if (summary.keptDamagedMarks > 0) {
    participant::ParticipantRecord record;
    RecordRead(session.fileblock(), summary.firstKeptDamaged, record.Bytes());
    kept = std::to_string(summary.keptDamagedMarks) +
           " kept whose record was marked deleted though no deleted chain held it (a damaged byte; the first: "
           "record " + std::to_string(summary.firstKeptDamaged);
    if (IsamSuccess && record.Status() == 0) {
      kept += ", " + text::ShownInMessage(text::InterchangeToUtf8(record.LastName()) + ", " +
                                          text::InterchangeToUtf8(record.FirstName()));
    }
    kept += ")";
  }
  if (!session.Close()) return kExitFailed;
  // Dropped and kept participants are news even to a quiet run.
  std::vector<std::string> news;
  if (copied > records) {
    news.push_back(std::to_string(copied - records) + " dropped for a name another participant has (see Arch.MSG)");
  }
  if (!kept.empty()) news.push_back(kept);
  if (summary.deletedSinceClose > 0) {
    news.push_back(std::to_string(summary.deletedSinceClose) +
                   " deleted since the files were last closed left out (their slots still said so)");
  }
  if (!args.quiet) {
    io.out << "rebuild: " << records << " participants";
    for (const std::string& n : news) io.out << "; " << n;
    io.out << "\n";
  } else if (!news.empty()) {
    io.err << "rebuild:";
    for (std::size_t i = 0; i < news.size(); ++i) io.err << (i == 0 ? " " : "; ") << news[i];
    io.err << "\n";
  }
  return kExitOk;
}

}  // namespace tool
