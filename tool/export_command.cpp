// export: every live participant as CSV, in the order of one index.
#include "store/errors.h"
#include "tool/commands.h"
#include "tool/csv.h"
#include "tool/output_file.h"
#include "tool/participant_row.h"
#include "tool/tool_session.h"

namespace tool {

int ExportCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.Open(false)) return kExitFailed;

  // A file is written under a temporary name and renamed at the end (output_file.h).
  const bool to_file = !args.file.empty() && args.file != "-";
  OutputFile file(args.file);
  std::string error;
  if (to_file && !file.Open(error)) {
    io.err << "archery-tool: " << error << "\n";
    return kExitFailed;
  }
  std::ostream& out = to_file ? file.stream() : io.out;

  WriteCsvRecord(out, std::vector<std::string>(ColumnNames().begin(), ColumnNames().end()));
  int written = 0, skipped = 0;
  IndexResetPosition(session.fileblock(), args.order);
  while (true) {
    RecordRef ref = 0;
    std::string key;
    IndexNext(session.fileblock(), args.order, ref, key);
    if (!IsamSuccess) {
      if (IsamError == store::kErrNoNext) break;
      io.err << "archery-tool: reading index " << args.order << " failed: " << IsamErrorText(IsamError) << "\n";
      return kExitFailed;
    }
    participant::ParticipantRecord record;
    RecordRead(session.fileblock(), ref, record.Bytes());
    if (!IsamSuccess || record.Status() != 0) {
      io.err << "archery-tool: index " << args.order << " names record " << ref << ", which is "
             << (IsamSuccess ? std::string("deleted") : "unreadable: " + IsamErrorText(IsamError))
             << "; left out ('archery-tool check' tells more)\n";
      ++skipped;
      continue;
    }
    WriteCsvRecord(out, ParticipantToRow(record));
    ++written;
  }
  if (to_file) {
    if (!file.Commit(error)) {
      io.err << "archery-tool: " << error << "\n";
      return kExitFailed;
    }
  } else if (!out.flush()) {
    io.err << "archery-tool: writing the output failed\n";
    return kExitFailed;
  }
  if (!session.Close()) return kExitFailed;
  (to_file ? io.out : io.err) << "export: " << written << (written == 1 ? " participant" : " participants") << " written"
                              << (to_file ? " to " + args.file : std::string()) << "\n";
  return skipped > 0 ? kExitFindings : kExitOk;
}

}  // namespace tool
