// create and rebuild: making the fileblock's files anew.
#include <chrono>

#include "participant/participant.h"
#include "tool/commands.h"
#include "tool/tool_session.h"

namespace tool {

int CreateCommand(const ToolArguments& args, Streams io) {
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
  if (!participant::CreateParticipantFileblock()) {
    io.err << "archery-tool: creating the fileblock failed: " << IsamErrorText(IsamError) << "\n";
    return kExitFailed;
  }
  session.lock().Refresh();  // the data file is a new file now
  io.out << "create: an empty fileblock Arch (Arch.DAT, Arch.IX)\n";
  return kExitOk;
}

int RebuildCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory)) return kExitFailed;

  int32_t copied = 0;
  bool relocked = false;
  bool shown = false;
  int last_key = -1;
  auto last_shown = std::chrono::steady_clock::now();
  SetRebuildProgressProc([&](int key_number, int32_t count, int32_t written, std::span<const uint8_t>) {
    if (key_number == 0) copied = written;
    // The new data file exists from the first record on: lock it too, so no other
    // program takes it while the old one lies under the save file's name.
    if (!relocked) {
      relocked = true;
      if (session.lock().Refresh() != participant::ClubLock::Outcome::kHeld) {
        io.err << "\narchery-tool: " << session.lock().message() << "\n";
        IsamSuccess = false;  // stops the rebuild; the save file keeps every record
        return;
      }
    }
    if (!io.progress_on_terminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (key_number == last_key && now - last_shown < std::chrono::milliseconds(100)) return;
    last_key = key_number;
    last_shown = now;
    io.err << "\r" << participant::RebuildProgressText(key_number, count, written) << std::flush;
    shown = true;
  });
  const bool rebuilt = participant::RebuildParticipantFiles();
  const int error = IsamError;
  SetRebuildProgressProc({});
  if (shown) io.err << "\n";
  session.lock().Refresh();
  if (!rebuilt) {
    io.err << "archery-tool: the rebuild failed: " << IsamErrorText(error) << "\n";
    if (FileExists("Arch.SAV")) {
      io.err << "  Arch.SAV keeps the old records; 'archery-tool rebuild' starts again from it\n";
    }
    return kExitFailed;
  }
  if (!session.Open(false)) return kExitFailed;
  const int32_t records = RecordCount(session.fileblock());
  if (!session.Close()) return kExitFailed;
  io.out << "rebuild: " << records << " participants";
  if (copied > records) {
    io.out << "; " << copied - records << " dropped for a name another participant has (see Arch.MSG)";
  }
  io.out << "\n";
  return kExitOk;
}

}  // namespace tool
