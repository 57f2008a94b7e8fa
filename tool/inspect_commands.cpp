// dump and stats: what is in the fileblock, for people.
#include <filesystem>
#include <iomanip>

#include "participant/participant.h"
#include "store/errors.h"
#include "store/index_shape.h"
#include "tool/commands.h"
#include "tool/key_text.h"
#include "tool/tool_session.h"

namespace tool {

// Prints one index in key order, a line per entry. The header count comes from KeyCount, while the
// lines come from walking the index, so a walk that breaks off shows fewer lines than the header
// promised.
int DumpCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.OpenForReading()) return kExitFailed;
  const int n = args.index;
  io.out << "index " << n << " (" << IndexName(n) << "), " << KeyCount(session.fileblock(), n) << " entries\n";
  IndexResetPosition(session.fileblock(), n);
  int64_t position = 0;
  while (true) {
    RecordRef ref = 0;
    std::string key;
    IndexNext(session.fileblock(), n, ref, key);
    // IndexNext reports through the globals IsamSuccess and IsamError, so they are read before ref
    // and key are used. kErrNoNext is the normal end of the walk, and an empty index gets there
    // with no lines printed. Any other error ends the command as failed.
    if (!IsamSuccess) {
      if (IsamError == store::kErrNoNext) break;
      io.err << "archery-tool: reading index " << n << " failed after entry " << position << ": "
             << IsamErrorText(IsamError) << "\n";
      return kExitFailed;
    }
    // Counted up before printing, so entries number from 1 and the error message above names the
    // last entry printed, 0 when the first read failed.
    io.out << std::setw(8) << ++position << "  record " << std::setw(7) << ref << "  " << ReadableKey(n, key)
           << "\n";
  }
  return session.Close() ? kExitOk : kExitFailed;
}

int StatsCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.OpenForReading()) return kExitFailed;
  Fileblock* fb = session.fileblock();
  const int32_t live = RecordCount(fb);
  const int32_t deleted = DeletedRecordCount(fb);
  // Slots are the sum of both counts: 120 live and 5 deleted print as 125.
  io.out << "participants " << live << ", deleted slots " << deleted << ", slots " << live + deleted << "\n\n";
  io.out << "index  name          entries  depth  pages in use  pages free\n";
  for (int n = 1; n <= participant::kParticipantKeyCount; ++n) {
    IndexShape shape;
    IndexMeasure(fb, n, shape);
    // A tree whose pages cannot be read still has the counts of its header.
    const std::string depth = IsamSuccess ? std::to_string(shape.depth) : "?";
    // std::left and std::right stay in force until changed, while setw covers only the next item,
    // so each column sets its own width.
    io.out << std::left << std::setw(7) << n << std::setw(12) << IndexName(n) << std::right << std::setw(9)
           << KeyCount(fb, n) << std::setw(7) << depth << std::setw(14) << shape.pages_in_use << std::setw(12)
           << shape.pages_free << "\n";
  }
  io.out << "\n";
  for (const char* file : {"Arch.DAT", "Arch.IX", "Arch.DIA", "Arch.SAV", "Arch.MSG"}) {
    std::error_code error;
    // The error_code overload does not throw, so a file that is absent is left out of the list.
    const auto size = std::filesystem::file_size(file, error);
    if (!error) io.out << std::left << std::setw(10) << file << std::right << std::setw(12) << size << " bytes\n";
  }
  const std::vector<std::string> left = WorkingFilesLeft();
  if (!left.empty()) io.out << "\nleft by stopped work:\n";
  for (const std::string& line : left) io.out << "  " << line << "\n";
  return session.Close() ? kExitOk : kExitFailed;
}

}  // namespace tool
