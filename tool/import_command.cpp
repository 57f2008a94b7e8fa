// import and remove: one participant per row of a CSV file.
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <span>
#include <string_view>
#include <utility>

#include "participant/participant_fields.h"
#include "store/errors.h"
#include "text/cp437.h"
#include "text/message_text.h"
#include "tool/bulk_import.h"
#include "tool/commands.h"
#include "tool/csv.h"
#include "tool/participant_changes.h"
#include "tool/participant_row.h"
#include "tool/progress_line.h"
#include "tool/read_ahead.h"
#include "tool/row_batches.h"
#include "tool/stop_signals.h"
#include "tool/text_encoding.h"
#include "tool/tool_session.h"
#include "tool/utf8_check.h"

namespace tool {
namespace {

constexpr std::string_view kEncodingHint =
    "A spreadsheet's CSV saved on Windows is read with --encoding cp1252 (latin1 for ISO 8859-1, "
    "cp437 for the club program's own code page).";

// Bytes that are not UTF-8 as a message shows them: escaped, and as Windows-1252 would
// read them where it can.
std::string NotUtf8Excerpt(std::string_view bytes) {
  std::string shown = "\"" + text::ShownInMessage(bytes) + "\"";
  TextDecoder cp1252(TextEncoding::kCp1252);
  std::string utf8, error;
  if (cp1252.Decode(bytes, utf8, error)) shown += ", which as Windows-1252 reads \"" + text::ShownInMessage(utf8) + "\"";
  return shown;
}

// A T on cache lines of its own. What the reading thread changes row by row (the CSV
// reader's place, the row read, the conversion's messages) is kept so: on the lines of
// the store thread's own counters beside it, every row's writes on one side would make
// the other wait for the line.
template <typename T>
struct alignas(128) OwnLines {
  template <typename... Args>
  explicit OwnLines(Args&&... args) : value(std::forward<Args>(args)...) {}
  T value;
};

// The CSV input of a command: the named file, or the standard input for "-".
class CsvInput {
 public:
  bool Open(const ToolArguments& args, Streams io, std::ostream& err) {
    if (args.file == "-") {
      if (io.stdin_source == nullptr) {
        owned_ = std::make_unique<StreamSource>(io.in);
        source_ = owned_.get();
      } else {
        source_ = io.stdin_source;
      }
    } else {
      int error = 0;
      owned_ = OpenFileSource(args.file, error);
      if (!owned_) {
        err << "archery-tool: cannot read " << text::ShownInMessage(DisplayPath(args.directory, args.file)) << ": "
            << std::strerror(error) << "\n";
        return false;
      }
      source_ = owned_.get();
    }
    reader_.emplace(*source_, CsvOptions{args.delimiter, args.encoding == TextEncoding::kUtf8});
    return true;
  }
  CsvReader& reader() { return *reader_; }

  // A file read as UTF-8 is first searched whole for bytes that are not, so that one of
  // another encoding stops the command before anything is changed. False (told) when it
  // has some; true when it has none, or is a stream that cannot be read twice (its rows
  // are then checked as they come).
  bool CheckUtf8(const ToolArguments& args, std::ostream& err) {
    if (args.encoding != TextEncoding::kUtf8 || args.file == "-" || source_->Size() == 0) return true;
    const std::optional<NotUtf8> found = FindNotUtf8(args.file);
    if (!found) {
      checked_utf8_ = true;
      return true;
    }
    err << "archery-tool: " << text::ShownInMessage(DisplayPath(args.directory, args.file))
        << " is not UTF-8 (line " << found->line << ", byte " << found->at << ": "
        << NotUtf8Excerpt(found->excerpt) << "); nothing was changed. " << kEncodingHint << "\n";
    return false;
  }
  // True when CheckUtf8 found the whole file well-formed UTF-8.
  bool checked_utf8() const { return checked_utf8_; }

 private:
  std::unique_ptr<ByteSource> owned_;
  ByteSource* source_ = nullptr;
  std::optional<CsvReader> reader_;
  bool checked_utf8_ = false;
};

bool AllEmpty(std::span<const std::string_view> fields) {
  for (const auto& f : fields) {
    if (!f.empty()) return false;
  }
  return true;
}

std::string NameOf(const participant::ParticipantRecord& record) {
  return text::ShownInMessage(text::InterchangeToUtf8(record.LastName()) + ", " +
                              text::InterchangeToUtf8(record.FirstName()));
}

// The file's name in messages: as the user gave it, with -C's directory before it.
std::string Shown(const ToolArguments& args) {
  return args.file == "-" ? std::string("the standard input")
                          : text::ShownInMessage(DisplayPath(args.directory, args.file));
}

// Turns every field of a record into UTF-8 (the columns left out excepted). A field of a
// file read as Windows-1252, Latin-1 or code page 437 that is no text of it refuses its
// row (reported, naming the column); bytes that are not UTF-8 in a file read as UTF-8 are
// the file's encoding given wrong, which stops the command (told once). The fields of a
// UTF-8 file are only checked, and not even that when the whole file was checked before;
// those of another encoding become views of their UTF-8 forms kept here, valid until the
// next record.
class FieldDecoder {
 public:
  enum class Outcome { kDone, kRefused, kNotUtf8 };

  // done: what became of the rows, for the message of a stop ("added", "removed").
  FieldDecoder(TextEncoding encoding, bool checked_utf8, std::string_view done)
      : decoder_(encoding), checked_utf8_(checked_utf8), done_(done) {}

  Outcome Decode(CsvRecord& record, const ColumnMap* columns, std::string_view file, std::ostream& err) {
    CsvRow row;
    row.line = record.line;
    row.fields.assign(record.fields.begin(), record.fields.end());
    const Outcome outcome = Decode(row, columns, file, err);
    if (outcome != Outcome::kDone) return outcome;
    std::vector<std::string> fields(row.fields.begin(), row.fields.end());
    record.fields = std::move(fields);
    return outcome;
  }

  Outcome Decode(CsvRow& record, const ColumnMap* columns, std::string_view file, std::ostream& err) {
    const bool utf8 = decoder_.encoding() == TextEncoding::kUtf8;
    if (utf8 && checked_utf8_) return Outcome::kDone;
    // A whole row of well-formed UTF-8 in one pass; only a row with a fault is checked
    // field by field, to name the field.
    if (utf8 && !record.text.empty() && FirstBadUtf8Byte(record.text) == std::string_view::npos) return Outcome::kDone;
    if (!utf8 && decoded_.size() < record.fields.size()) decoded_.resize(record.fields.size());
    Outcome outcome = Outcome::kDone;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      std::string_view& field = record.fields[i];
      if (utf8 && FirstBadUtf8Byte(field) == std::string_view::npos) continue;
      // A column left out is not read, so its bytes cannot refuse the row.
      if (columns != nullptr && i < columns->width() && !columns->ColumnAt(i)) continue;
      std::string error;
      if (!utf8 && decoder_.Decode(field, decoded_[i], error)) {
        field = decoded_[i];
        continue;
      }
      const auto column = columns ? columns->ColumnAt(i) : std::nullopt;
      const std::string where = "line " + std::to_string(record.line) + ", " +
                                (column ? "column " + std::string(ColumnName(*column))
                                        : "field " + std::to_string(i + 1));
      if (utf8) {
        err << "archery-tool: " << file << " is not UTF-8 (" << where << ": " << NotUtf8Excerpt(field) << "). ";
        if (columns == nullptr) {
          err << "Nothing was changed.";
        } else {
          err << "Stopped here: the rows before line " << record.line << " were " << done_
              << ", the rest was not read" << (done_ == "added" ? " (with --skip-existing an import goes on from there)." : ".");
        }
        err << " " << kEncodingHint << "\n";
        return Outcome::kNotUtf8;
      }
      err << where << ": " << error << "\n";
      outcome = Outcome::kRefused;
    }
    return outcome;
  }

 private:
  TextDecoder decoder_;
  bool checked_utf8_;
  std::string_view done_;
  std::vector<std::string> decoded_;
};

// Reads the header row; nothing (reported) when the file has none that can be used.
// Import says once which columns it leaves out; remove reads the names alone anyway.
std::optional<ColumnMap> ReadHeader(const ToolArguments& args, CsvReader& reader, FieldDecoder& decoder,
                                    bool tell_left_out, std::ostream& err) {
  CsvRecord header;
  std::string error;
  const std::string file = Shown(args);
  if (!reader.Next(header, error)) {
    if (reader.stop().kind == CsvStop::kEnd) {
      err << "archery-tool: " << file << " is empty; its first row must name the columns\n";
    }
    return std::nullopt;  // a read error or a stop: told by the caller
  }
  if (reader.had_bom() && args.encoding != TextEncoding::kUtf8) {
    err << "archery-tool: " << file << " begins with a UTF-8 byte order mark: it is UTF-8, so leave out "
        << "--encoding " << TextEncodingName(args.encoding) << "\n";
    return std::nullopt;
  }
  if (error.empty() && decoder.Decode(header, nullptr, file, err) == FieldDecoder::Outcome::kDone) {
    if (auto map = ColumnMap::FromHeader(header.fields, error)) {
      if (tell_left_out && !map->left_out().empty()) {
        err << file << ": columns left out: ";
        for (std::size_t i = 0; i < map->left_out().size(); ++i) err << (i ? ", " : "") << map->left_out()[i];
        err << " (no field of the participant takes them)\n";
      }
      return map;
    }
  }
  if (!error.empty()) err << file << ": line " << header.line << ": " << error << "\n";
  return std::nullopt;
}

// The outcome of a store failure for the summary and the exit code.
void ReportFailure(const ChangeResult& r, int line, std::ostream& err) {
  err << "line " << line << ": " << r.step << " failed: " << IsamErrorText(r.error);
  if (r.outcome == ChangeOutcome::kLeftPartial) {
    err << "; undoing the change failed as well: record " << r.ref
        << " may lack index entries ('archery-tool check' shows it, 'archery-tool rebuild' mends it)";
  } else {
    err << "; the row's change was undone";
  }
  err << ". Stopped here; the rows after it were not read.\n";
}

// A store file in words: its name, and what it is for the ones a user would not know.
std::string FileInWords(const std::string& file) {
  std::string words = text::ShownInMessage(file);
  if (file.ends_with("~.SRT")) words += " (the key sort's scratch file)";
  return words;
}

// A failure of the bulk load outside Save mode (at the row at `line`, or 0 at the end):
// what was stored stays for the rebuild, and the rows that were not are named from the
// first, so that an import of them goes on exactly there.
void ReportLoadFailure(const BulkImport::Result& r, int line, const BulkImport& bulk, std::ostream& err) {
  if (line > 0) err << "line " << line << ": ";
  err << r.step << " failed";
  if (!r.file.empty()) err << " on " << FileInWords(r.file);
  err << ": " << IsamErrorText(r.error) << ". The fileblock is left marked unclean; "
      << (r.error == store::kErrShortWrite ? "once there is room on the disk, " : "") << "'archery-tool rebuild' ";
  const int from = bulk.first_unstored_line() != 0 ? bulk.first_unstored_line() : line;
  if (from > 0) {
    err << "recovers the " << bulk.stored() << (bulk.stored() == 1 ? " row" : " rows")
        << " of this import that reached the data file. The rows from line " << from
        << " on did not: after the rebuild, importing the file again with --skip-existing adds them";
  } else {
    err << "recovers all " << bulk.stored() << (bulk.stored() == 1 ? " row" : " rows")
        << " of this import, which are in the data file";
  }
  if (line > 0) err << ". Stopped here; the rows after it were not read";
  err << ".\n";
}

// What one row of import or remove came to.
enum class RowOutcome {
  kDone,     // added / removed
  kSkipped,  // passed over quietly (import --skip-existing: the name is there)
  kRefused,  // reported; the command goes on with the next row
  kStopped,  // a store failure, reported: the command stops after this row
};

// The words a command's messages and summary use.
struct CsvCommandWords {
  std::string_view command;    // "import"
  std::string_view done;       // "added"
  std::string_view not_done;   // after a row the CSV reader refused: "the row was not added"
};

// A row made ready for its change without the store: the participant it adds or names;
// not usable when the row is refused (its messages told).
struct PreparedRow {
  participant::ParticipantRecord record;
  bool usable = false;
};
// The first half of a row's change, touching no store and nothing the change's half
// touches, so that it may run on the reading thread: its messages go to told.
using RowPrepare = std::function<void(const CsvRow& row, const ColumnMap& columns, PreparedRow& prepared,
                                      std::ostream& told)>;
// The second half, in the fileblock; its messages go to err.
using RowAction = std::function<RowOutcome(int line, const PreparedRow& prepared, Fileblock* fileblock,
                                           std::ostream& err)>;
// Called once after the rows (also after a stop signal), before the fileblock closes;
// false: the command failed (reported on err).
using FinishAction = std::function<bool(Fileblock* fileblock, std::ostream& err)>;
// What became of rows counted done, as the finish of a bulk load learned it: refused
// after all (told on err by the finish) or passed over (--skip-existing), their names
// taken by earlier rows; or not on the disk (a load that failed part-way: how many, and
// the line of the first). Asked after FinishAction.
struct LateOutcome {
  int refused = 0;
  int skipped = 0;
  int unstored = 0;
  int first_unstored_line = 0;
};
using LateAction = std::function<LateOutcome()>;

// One record of the file as the reading stage left it.
struct ReadRow {
  enum class Kind {
    kRefused,  // by the CSV reader or the decoder (told)
    kNotUtf8,  // bytes that are not UTF-8: the command stops here (told)
    kEmpty,    // every field empty: passed over
    kRow,      // prepared for its change (prepare's messages told)
  };
  Kind kind = Kind::kEmpty;
  int line = 0;
  std::int64_t bytes_read = 0;  // of the file, for the progress line
  std::string told;             // the messages of the reading stage, in order
  PreparedRow prepared;
};

// What became of the batch in flight when a Save-mode command stopped at a row.
void ReportBatchAtStop(const RowBatches& batches, std::string_view done, std::ostream& err) {
  if (batches.lost() == 0) return;
  err << "the " << batches.lost() << " rows " << done << " before it since line " << batches.lost_from()
      << " were undone with it (" << IsamErrorText(batches.error()) << "); every row before line "
      << batches.lost_from() << " stands.\n";
}

// A Save-mode batch whose own writes failed.
void ReportFailedBatch(const RowBatches& batches, std::ostream& err) {
  err << "lines " << batches.lost_from() << " to " << batches.lost_to() << ": writing their batch failed: "
      << IsamErrorText(batches.error()) << "; its " << batches.lost() << " rows were undone, every row before line "
      << batches.lost_from() << " stands. Stopped here; the rows after it were not read.\n";
}

// The frame of import and remove: the fileblock opened, the CSV file open and its header
// row read into columns; then every row, refused when the CSV reader refuses it or a
// field is not a text of the file's encoding, passed over when all its fields are empty,
// otherwise handed to `action`, until the rows end, a row stops the command, the input
// fails or a stop signal comes (after the row in hand). In Save mode the changes go in
// batches (row_batches.h); however the rows end, the batch in hand is then written as it
// stands, so a stop leaves every row before it in, as a stop outside Save mode does.
// Closes the fileblock, writes the summary and returns the exit code. A row that stopped
// the command counts as refused, and so do the rows of a batch that was undone.
int RunCsvCommand(const ToolArguments& args, Streams io, const CsvCommandWords& words, const RowPrepare& prepare,
                  const RowAction& action, const FinishAction& finish = nullptr,
                  const LateAction& late = nullptr) {
  ToolSession session(io.err);
  const auto input_lines = std::make_unique<OwnLines<CsvInput>>();
  CsvInput& input = input_lines->value;
  if (!session.Begin(args.directory) || !input.Open(args, io, io.err) || !input.CheckUtf8(args, io.err) ||
      !session.Open(args.save_mode)) {
    return kExitFailed;
  }
  CsvReader& reader = input.reader();
  ProgressLine progress(io.err, io.progress_on_terminal && !args.quiet, std::string(words.command) + " " +
                                                                             text::ShownInMessage(args.file));
  progress.SetTotal(reader.input_size());
  std::ostream& err = progress.messages();
  const auto decoder_lines = std::make_unique<OwnLines<FieldDecoder>>(args.encoding, input.checked_utf8(), words.done);
  FieldDecoder& decoder = decoder_lines->value;

  // In shared operation Normal mode batches too: each batch is one hold of the write lock.
  RowBatches batches(session.fileblock(), args.save_mode || NetworkInUse());
  int skipped = 0, refused = 0, rows = 0, last_line = 0;
  bool failed = false, not_utf8 = false;
  const std::string shown_file = Shown(args);
  std::optional<ColumnMap> columns =
      ReadHeader(args, reader, decoder, std::string_view(words.command) == "import", err);
  if (!columns) failed = true;
  // The rows are read, decoded and prepared ahead of their changes, on a thread of their
  // own when the tool has more than one (a file only: the standard input may wait).
  struct Reading {
    bool no_more = false;
    std::ostringstream told;
    CsvRow row;  // kept from row to row: its fields keep their room
    std::string error;
  };
  const auto reading_lines = std::make_unique<OwnLines<Reading>>();
  Reading& reading = reading_lines->value;
  bool& read_no_more = reading.no_more;
  std::ostringstream& told = reading.told;
  CsvRow& row = reading.row;
  std::string& error = reading.error;
  const auto make = [&](ReadRow& item) {
    if (read_no_more || !reader.Next(row, error)) return false;
    item.line = row.line;
    item.bytes_read = reader.bytes_read();
    told.str({});
    if (!error.empty()) {
      told << "line " << row.line << ": " << error << "; " << words.not_done << "\n";
      item.kind = ReadRow::Kind::kRefused;
    } else if (const auto decoded = decoder.Decode(row, &*columns, shown_file, told);
               decoded != FieldDecoder::Outcome::kDone) {
      item.kind = decoded == FieldDecoder::Outcome::kRefused ? ReadRow::Kind::kRefused : ReadRow::Kind::kNotUtf8;
      read_no_more = item.kind == ReadRow::Kind::kNotUtf8;  // the rest of the file is not read
    } else if (AllEmpty(row.fields)) {
      item.kind = ReadRow::Kind::kEmpty;
    } else {
      item.kind = ReadRow::Kind::kRow;
      item.prepared.usable = false;  // the item may hold an earlier row's
      prepare(row, *columns, item.prepared, told);
    }
    item.told = told.str();
    return true;
  };
  ReadAhead<ReadRow> rows_in(make, columns && args.file != "-" && ToolThreads(args) > 1);
  const ReadRow* next = nullptr;
  while (columns && !failed && StopSignal() == 0 && (next = rows_in.Next()) != nullptr) {
    const ReadRow& item = *next;
    ++rows;
    last_line = item.line;
    progress.Update(rows, item.bytes_read);
    if (!item.told.empty()) err << item.told;
    if (item.kind == ReadRow::Kind::kRefused) {
      ++refused;
      continue;
    }
    if (item.kind == ReadRow::Kind::kNotUtf8) {
      ++refused;
      not_utf8 = true;  // the batch in hand is written below, as at any end of the rows
      break;
    }
    if (item.kind == ReadRow::Kind::kEmpty) continue;
    batches.BeforeRow(item.line);
    switch (action(item.line, item.prepared, session.fileblock(), err)) {
      case RowOutcome::kDone:
        if (!batches.RowDone()) {
          ReportFailedBatch(batches, err);
          refused += batches.lost();
          failed = true;
        }
        break;
      case RowOutcome::kSkipped:
        ++skipped;
        break;
      case RowOutcome::kStopped:
        failed = true;
        ++refused;
        // What the batch in flight still holds stands if it can; a row whose change the
        // journal undid took the whole batch with it.
        if (!batches.End()) {
          ReportBatchAtStop(batches, words.done, err);
          refused += batches.lost();
        }
        break;
      case RowOutcome::kRefused:
        ++refused;
        break;
    }
  }
  rows_in.Stop();
  // Where the reading ended tells only when the rows were taken to that end (or it ended
  // in the header).
  const bool read_to_end = !columns || rows_in.reached_end();
  // The rows ended, the input failed or a stop signal came: the batch in hand is a
  // completed batch like any other. When its writes fail it is undone whole.
  if (!failed && !batches.End()) {
    ReportFailedBatch(batches, err);
    refused += batches.lost();
    failed = true;
  }
  if (not_utf8) failed = true;
  progress.Finish();
  if (finish && !finish(session.fileblock(), err)) failed = true;
  // Rows counted done whose records did not reach the disk count as refused, as the rows
  // of a batch undone do; so do rows refused at the finish.
  if (late) {
    const LateOutcome after = late();
    batches.Withdrawn(after.refused + after.skipped);
    refused += after.refused;
    skipped += after.skipped;
    if (after.unstored > 0) {
      batches.Unstored(after.unstored, after.first_unstored_line);
      refused += after.unstored;
    }
  }
  // What the fileblock holds: every row before the stop, or before the batch undone.
  const std::string kept_before = batches.lost() > 0 ? "line " + std::to_string(batches.lost_from()) : "it";
  const CsvStop stop = read_to_end ? reader.stop() : CsvStop{};
  int signal = StopSignal();
  if (stop.kind == CsvStop::kReadError) {
    err << "archery-tool: reading " << Shown(args) << " failed at line " << stop.line << ": "
        << std::strerror(stop.error) << ". The rows before " << kept_before << " are in; the rest was not read.\n";
    failed = true;
  } else if (stop.kind == CsvStop::kNoLineEnd) {
    err << "archery-tool: stopped reading " << Shown(args) << " at line " << stop.line << "; the rows before "
        << kept_before << " are in.\n";
    failed = true;
  }
  const bool closed = session.Close();
  if (!args.quiet && columns) {
    io.out << words.command << " " << text::ShownInMessage(args.file) << ": " << batches.done() << " " << words.done
           << ", ";
    if (args.skip_existing) io.out << skipped << " already in the fileblock, ";
    io.out << refused << " refused\n";
  }
  if (signal != 0) {
    io.err << "archery-tool: stopped by " << SignalName(signal)
           << (last_line > 0 ? " after line " + std::to_string(last_line) : std::string(" before the first row"))
           << "; the fileblock is closed with every row before " << kept_before
           << (std::string_view(words.command) == "import" ? " (--skip-existing goes on from there)" : "") << "\n";
  }
  if (signal != 0) return ExitForSignal(signal);
  if (failed || !closed) return kExitFailed;
  return refused > 0 ? kExitFindings : kExitOk;
}

// The participant a row of remove names: its name key built as import builds it.
std::optional<participant::ParticipantRecord> NamedParticipant(const CsvRow& row, const ColumnMap& columns,
                                                               std::ostream& err) {
  participant::ParticipantRecord wanted;
  bool usable = true;
  for (const Column column : {Column::kLastName, Column::kFirstName}) {
    std::string blanks;
    const participant::CellResult cell = participant::ConvertTextCell(
        participant::NoBreakSpacesAsBlanks(columns.Cell(row.fields, column), blanks), participant::kNamePicture,
        participant::kNameLength);
    if (!cell.ok()) {
      err << "line " << row.line << ", column " << ColumnName(column) << ": " << cell.error << "\n";
      usable = false;
    } else if (column == Column::kLastName) {
      wanted.SetLastName(cell.value);
    } else {
      wanted.SetFirstName(cell.value);
    }
  }
  if (!usable) return std::nullopt;
  return wanted;
}

}  // namespace

int ImportCommand(const ToolArguments& args, Streams io) {
  struct Conversion {
    std::vector<std::string> errors;
    std::vector<std::string> cuts;
  };
  // The conversion's messages, on the reading thread.
  const auto conversion_lines = std::make_unique<OwnLines<Conversion>>();
  std::vector<std::string>& errors = conversion_lines->value.errors;
  std::vector<std::string>& cuts = conversion_lines->value.cuts;
  // Outside Save mode the rows go in as one bulk load; in Save mode one at a time, each
  // change journaled.
  std::optional<BulkImport> bulk;
  const auto name_exists = [&](int line, const participant::ParticipantRecord& named, std::ostream& err) {
    if (args.skip_existing) return RowOutcome::kSkipped;
    err << "line " << line << ", columns last_name and first_name: " << NameOf(named)
        << " is in the fileblock already. The name already exists.\n";
    return RowOutcome::kRefused;
  };
  // The conversion (on the reading thread, where there is one) and the store's half.
  const auto convert = [&](const CsvRow& row, const ColumnMap& columns, PreparedRow& prepared, std::ostream& told) {
    prepared.usable = RowToParticipant(columns, row.fields, prepared.record, errors, args.cut_long ? &cuts : nullptr);
    if (!prepared.usable) {
      for (const auto& e : errors) told << "line " << row.line << ", " << e << "\n";
      return;
    }
    for (const auto& cut : cuts) told << "line " << row.line << ", " << cut << "\n";
  };
  const auto add = [&](int line, const PreparedRow& prepared, Fileblock* fileblock, std::ostream& err) {
    if (!prepared.usable) return RowOutcome::kRefused;
    const participant::ParticipantRecord& record = prepared.record;
    // Shared operation: no bulk load, which would hold the other stations up for the whole
    // import; the rows go in batch by batch instead (RowBatches), each under the write lock.
    if (!args.save_mode && !NetworkInUse()) {
      if (!bulk) bulk.emplace(fileblock);
      const BulkImport::Result r = bulk->Add(record, line);
      switch (r.outcome) {
        case BulkImport::Outcome::kAdded: return RowOutcome::kDone;
        case BulkImport::Outcome::kNameExists: return name_exists(line, record, err);
        case BulkImport::Outcome::kFailed: break;
      }
      ReportLoadFailure(r, line, *bulk, err);
      return RowOutcome::kStopped;
    }
    const ChangeResult r = AddParticipant(fileblock, record);
    switch (r.outcome) {
      case ChangeOutcome::kDone:
        return RowOutcome::kDone;
      case ChangeOutcome::kNameExists:
        return name_exists(line, record, err);
      default:
        ReportFailure(r, line, err);
        return RowOutcome::kStopped;
    }
  };
  const auto finish = [&](Fileblock*, std::ostream& err) {
    if (!bulk) return true;
    // Rows whose names earlier rows of the file took, found at the end: told now, by line.
    const BulkImport::RefusedRow refused = [&](int line, const participant::ParticipantRecord& named) {
      (void)name_exists(line, named, err);
    };
    if (bulk->failed()) {
      (void)bulk->Finish(refused);  // ends the load, which repeats its failure (reported at its row)
      return false;
    }
    const BulkImport::Result r = bulk->Finish(refused);
    if (r.outcome == BulkImport::Outcome::kFailed) ReportLoadFailure(r, 0, *bulk, err);
    return r.outcome != BulkImport::Outcome::kFailed;
  };
  const auto late = [&] {
    LateOutcome after;
    if (bulk) {
      (args.skip_existing ? after.skipped : after.refused) = bulk->refused();
      after.unstored = bulk->added() - bulk->refused() - bulk->stored();
      after.first_unstored_line = bulk->first_unstored_line();
    }
    return after;
  };
  return RunCsvCommand(args, io, {"import", "added", "the row was not added"}, convert, add, finish, late);
}

int RemoveCommand(const ToolArguments& args, Streams io) {
  const auto name = [&](const CsvRow& row, const ColumnMap& columns, PreparedRow& prepared, std::ostream& told) {
    if (row.fields.size() != columns.width()) {
      told << "line " << row.line << ": the row has " << row.fields.size() << " fields where the header names "
           << columns.width() << " columns\n";
      return;
    }
    const std::optional<participant::ParticipantRecord> wanted = NamedParticipant(row, columns, told);
    if (!wanted) return;
    prepared.record = *wanted;
    prepared.usable = true;
  };
  const auto remove = [&](int line, const PreparedRow& prepared, Fileblock* fileblock, std::ostream& err) {
    if (!prepared.usable) return RowOutcome::kRefused;
    const std::optional<participant::ParticipantRecord> wanted = prepared.record;
    const std::string name_key = participant::ParticipantKey(*wanted, participant::kKeyLastName);
    RecordRef ref = 0;
    IndexFind(fileblock, participant::kKeyLastName, ref, name_key);
    if (!IsamSuccess) {
      if (IsamError == store::kErrNoSuchKey) {
        err << "line " << line << ": no participant " << NameOf(*wanted) << " in the fileblock\n";
        return RowOutcome::kRefused;
      }
      ChangeResult r;
      r.error = IsamError;
      r.step = "IndexFind on index 1";
      ReportFailure(r, line, err);
      return RowOutcome::kStopped;
    }
    participant::ParticipantRecord stored;
    RecordRead(fileblock, ref, stored.Bytes());
    if (!IsamSuccess || stored.Status() != 0 ||
        participant::ParticipantKey(stored, participant::kKeyLastName) != name_key) {
      err << "line " << line << ": index 1 names record " << ref << " for " << NameOf(*wanted)
          << ", but that record is "
          << (!IsamSuccess ? "unreadable (" + IsamErrorText(IsamError) + ")"
                           : stored.Status() != 0 ? std::string("deleted") : "another participant")
          << "; nothing removed ('archery-tool check' tells more)\n";
      return RowOutcome::kRefused;
    }
    const ChangeResult r = DeleteParticipant(fileblock, ref, stored);
    if (r.outcome == ChangeOutcome::kDone) return RowOutcome::kDone;
    ReportFailure(r, line, err);
    return RowOutcome::kStopped;
  };
  return RunCsvCommand(args, io, {"remove", "removed", "nothing removed for it"}, name, remove);
}

}  // namespace tool
