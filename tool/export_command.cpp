// export: every live participant as CSV, in the order of one index or of the data file.
#include <sstream>

#include "text/message_text.h"
#include "tool/commands.h"
#include "tool/csv.h"
#include "tool/output_target.h"
#include "tool/participant_row.h"
#include "tool/participant_walk.h"
#include "tool/progress_line.h"
#include "tool/row_encoder.h"
#include "tool/stop_signals.h"
#include "tool/text_encoding.h"
#include "tool/tool_session.h"

namespace tool {

int ExportCommand(const ToolArguments& args, Streams io) {
  if (args.bom && args.encoding != TextEncoding::kUtf8) {
    io.err << "archery-tool: --bom marks a UTF-8 file; it does not go with --encoding "
           << TextEncodingName(args.encoding) << "; see archery-tool export --help\n";
    return kExitFailed;
  }
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.OpenForReading()) return kExitFailed;

  // A file is written under a temporary name and renamed at the end (output_target.h),
  // so that a failed export never replaces a good file with part of one.
  const std::string shown_file = text::ShownInMessage(DisplayPath(args.directory, args.file));
  OutputTarget output(args.file, shown_file, io.out, io.err);
  if (!output.Open()) return kExitFailed;
  const bool to_file = output.to_file();
  std::ostream& out = output.stream();
  // In an encoding that may not hold every participant, what is written straight (the
  // standard output, a device) gets the rows only once all of them could be written, as
  // a file is put in place only then.
  const bool hold_back = !output.replaces() && args.encoding != TextEncoding::kUtf8;
  std::string held;
  const auto write = [&](std::string_view bytes) {
    if (hold_back) {
      held += bytes;
    } else {
      out << bytes;
    }
  };

  const text::CsvStyle style{args.delimiter ? args.delimiter : ',', args.spreadsheet_safe};
  std::ostringstream line;
  const auto write_row = [&](const std::vector<std::string>& fields) {
    line.str("");
    WriteCsvRecord(line, fields, style);
    write(line.str());
  };
  if (args.bom) write("\xEF\xBB\xBF");
  write_row(std::vector<std::string>(ColumnNames().begin(), ColumnNames().end()));

  Fileblock* fb = session.fileblock();
  ProgressLine progress(io.err, io.progress_on_terminal && !args.quiet,
                        "export" + (to_file ? " " + text::ShownInMessage(args.file) : std::string()));
  progress.SetTotal(RecordCount(fb));
  std::ostream& err = progress.messages();
  RowEncoder encoder(args.encoding, err);
  int written = 0, skipped = 0;
  int signal = 0;
  std::vector<std::string> encoded;
  // The order: an index's, or (--order none) the data file's slots one after another,
  // which depends on no index at all. An index that leads to fewer participants (or
  // more) than the data file holds is damaged: the file is written, but not whole, and
  // the walk says so.
  const bool walked = WalkParticipants(
      fb, args.order, err, skipped,  // --order none is 0, kSlotOrder
      [&](RecordRef ref, const participant::ParticipantRecord& record) {
        std::vector<std::string> row = ParticipantToRow(record);
        if (args.encoding != TextEncoding::kUtf8) {
          const std::string who =
              "record " + std::to_string(ref) + " (" + text::ShownInMessage(row[0] + ", " + row[1]) + ")";
          // A row that cannot be encoded: none is written from then on.
          if (!encoder.Encode(row, ColumnNames(), who, encoded) || encoder.refused() > 0) return true;
          row = std::move(encoded);
        }
        write_row(row);
        ++written;
        progress.Update(written, written + skipped);
        return true;
      },
      [&] { return (signal = StopSignal()) == 0; },
      args.order == 0 ? "" : "; 'export --order none' exports from the data file");
  if (signal != 0) {
    progress.Finish();
    err << "archery-tool: export stopped by " << SignalName(signal) << " after " << written << " participants"
        << (output.replaces() ? "; " + shown_file + " is left as it was" : std::string()) << "\n";
    return ExitForSignal(signal);
  }
  if (!walked) return kExitFailed;
  progress.Finish();
  if (encoder.refused() > 0) {
    encoder.Finish(to_file ? shown_file : std::string());
    return kExitFailed;  // a file is left as it was
  }
  out << held;
  if (!output.Commit()) return kExitFailed;
  if (!session.Close()) return kExitFailed;
  if (!args.quiet) {
    (to_file ? io.out : io.err) << "export: " << written << (written == 1 ? " participant" : " participants")
                                << " written" << (to_file ? " to " + text::ShownInMessage(args.file) : std::string())
                                << "\n";
  }
  return skipped > 0 ? kExitFindings : kExitOk;
}

}  // namespace tool
