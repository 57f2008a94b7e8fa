// export: every live participant as CSV, in the order of one index.
#include <cstdio>
#include <fstream>

#include "store/errors.h"
#include "tool/commands.h"
#include "tool/csv.h"
#include "tool/participant_row.h"
#include "tool/tool_session.h"

namespace tool {

int ExportCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.Open(false)) return kExitFailed;

  // A file is written under a temporary name and renamed at the end, so that a failed
  // export never replaces a good file with part of one.
  const bool to_file = !args.file.empty() && args.file != "-";
  const std::string temporary = args.file + ".partial";
  std::ofstream file;
  if (to_file) {
    file.open(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
      io.err << "archery-tool: cannot write " << temporary << "\n";
      return kExitFailed;
    }
  }
  std::ostream& out = to_file ? file : io.out;
  const auto abandon = [&] {
    if (to_file) {
      file.close();
      std::remove(temporary.c_str());
    }
    return kExitFailed;
  };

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
      return abandon();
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
  out.flush();
  if (!out) {
    io.err << "archery-tool: writing " << (to_file ? temporary : "the output") << " failed\n";
    return abandon();
  }
  if (to_file) {
    file.close();
    if (!file || std::rename(temporary.c_str(), args.file.c_str()) != 0) {
      io.err << "archery-tool: cannot put " << args.file << " in place\n";
      return abandon();
    }
  }
  if (!session.Close()) return kExitFailed;
  (to_file ? io.out : io.err) << "export: " << written << (written == 1 ? " participant" : " participants") << " written"
                              << (to_file ? " to " + args.file : std::string()) << "\n";
  return skipped > 0 ? kExitFindings : kExitOk;
}

}  // namespace tool
