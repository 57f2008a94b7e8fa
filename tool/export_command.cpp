// export: every live participant as CSV, in the order of one index.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "store/errors.h"
#include "text/message_text.h"
#include "tool/commands.h"
#include "tool/csv.h"
#include "tool/participant_row.h"
#include "tool/progress_line.h"
#include "tool/row_encoder.h"
#include "tool/stop_signals.h"
#include "tool/temporary_file.h"
#include "tool/text_encoding.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

// The file export writes, through write(2), so that a failure keeps the system's reason;
// a temporary file beside the one it is to become (temporary_file.h).
class FileSink {
 public:
  ~FileSink() {
    if (fd_ >= 0) close(fd_);
  }
  bool Open(const std::string& target) {
    fd_ = MakeTemporaryBeside(target, name_);
    if (fd_ < 0) error_ = errno;
    return fd_ >= 0;
  }
  // The temporary file's name once Open made it; empty before.
  const std::string& name() const { return name_; }
  void Write(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= 64 * 1024) Flush();
  }
  bool Flush() {
    std::size_t at = 0;
    while (error_ == 0 && at < buffer_.size()) {
      const ssize_t n = write(fd_, buffer_.data() + at, buffer_.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      if (n > 0) at += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return error_ == 0;
  }
  // Flushes, makes the data reach the disk before the rename puts it in place, closes.
  bool Close() {
    Flush();
    if (error_ == 0 && fsync(fd_) != 0) error_ = errno;
    if (close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
    fd_ = -1;
    return error_ == 0;
  }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string name_;
  std::string buffer_;
};

}  // namespace

int ExportCommand(const ToolArguments& args, Streams io) {
  if (args.bom && args.encoding != TextEncoding::kUtf8) {
    io.err << "archery-tool: --bom marks a UTF-8 file; it does not go with --encoding "
           << TextEncodingName(args.encoding) << "; see archery-tool export --help\n";
    return kExitFailed;
  }
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.OpenForReading()) return kExitFailed;

  // A file is written under a temporary name and renamed at the end, so that a failed
  // export never replaces a good file with part of one.
  const bool to_file = !args.file.empty() && args.file != "-";
  const std::string shown_file = text::ShownInMessage(DisplayPath(args.directory, args.file));
  FileSink file;
  const auto abandon = [&] {
    if (!file.name().empty()) std::remove(file.name().c_str());
    return kExitFailed;
  };
  if (to_file && !file.Open(args.file)) {
    io.err << "archery-tool: cannot make a temporary file beside " << shown_file << ": "
           << std::strerror(file.error()) << "\n";
    return abandon();
  }
  const std::string temporary = file.name();
  const std::string shown_temporary = text::ShownInMessage(DisplayPath(args.directory, temporary));
  // In an encoding that may not hold every participant, the standard output gets the
  // rows only once all of them could be written, as a file is put in place only then.
  const bool hold_back = !to_file && args.encoding != TextEncoding::kUtf8;
  std::string held;
  const auto write = [&](std::string_view bytes) {
    if (to_file) {
      file.Write(bytes);
    } else if (hold_back) {
      held += bytes;
    } else {
      io.out << bytes;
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
  std::vector<std::string> encoded;
  IndexResetPosition(fb, args.order);
  while (true) {
    if (const int signal = StopSignal()) {
      progress.Finish();
      err << "archery-tool: export stopped by " << SignalName(signal) << " after " << written << " participants"
          << (to_file ? "; " + shown_file + " is left as it was" : std::string()) << "\n";
      abandon();
      return ExitForSignal(signal);
    }
    RecordRef ref = 0;
    std::string key;
    IndexNext(fb, args.order, ref, key);
    if (!IsamSuccess) {
      if (IsamError == store::kErrNoNext) break;
      err << "archery-tool: reading index " << args.order << " failed: " << IsamErrorText(IsamError) << "\n";
      return abandon();
    }
    participant::ParticipantRecord record;
    RecordRead(fb, ref, record.Bytes());
    if (!IsamSuccess || record.Status() != 0) {
      err << "archery-tool: index " << args.order << " names record " << ref << ", which is "
          << (IsamSuccess ? std::string("deleted") : "unreadable: " + IsamErrorText(IsamError))
          << "; left out ('archery-tool check' tells more)\n";
      ++skipped;
      continue;
    }
    std::vector<std::string> row = ParticipantToRow(record);
    if (args.encoding == TextEncoding::kUtf8) {
      write_row(row);
      ++written;
      progress.Update(written, written + skipped);
      continue;
    }
    const std::string who = "record " + std::to_string(ref) + " (" + text::ShownInMessage(row[0] + ", " + row[1]) + ")";
    if (!encoder.Encode(row, ColumnNames(), who, encoded) || encoder.refused() > 0) continue;  // none written then
    write_row(encoded);
    ++written;
    progress.Update(written, written + skipped);
  }
  progress.Finish();
  if (encoder.refused() > 0) {
    encoder.Finish(to_file ? shown_file : std::string());
    return abandon();
  }
  if (to_file) {
    if (!file.Close()) {
      err << "archery-tool: writing " << shown_temporary << " failed: " << std::strerror(file.error())
          << "; " << shown_file << " is left as it was\n";
      return abandon();
    }
    if (std::rename(temporary.c_str(), args.file.c_str()) != 0) {
      err << "archery-tool: cannot put " << shown_file << " in place: " << std::strerror(errno) << "\n";
      return abandon();
    }
  } else {
    io.out << held;
    io.out.flush();
    if (!io.out) {
      err << "archery-tool: writing the standard output failed\n";
      return kExitFailed;
    }
  }
  if (!session.Close()) return kExitFailed;
  if (!args.quiet) {
    (to_file ? io.out : io.err) << "export: " << written << (written == 1 ? " participant" : " participants")
                                << " written" << (to_file ? " to " + text::ShownInMessage(args.file) : std::string())
                                << "\n";
  }
  return skipped > 0 ? kExitFindings : kExitOk;
}

}  // namespace tool
