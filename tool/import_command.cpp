// import and remove: one participant per row of a CSV file.
#include <fstream>
#include <memory>
#include <optional>

#include "club/participant_fields.h"
#include "store/errors.h"
#include "text/cp437.h"
#include "tool/commands.h"
#include "tool/csv.h"
#include "tool/participant_changes.h"
#include "tool/participant_row.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

// The CSV input of a command: the named file, or `in` for "-".
class CsvInput {
 public:
  bool Open(const std::string& name, std::istream& in, std::ostream& err) {
    if (name == "-") {
      stream_ = &in;
      reader_.emplace(*stream_);
      return true;
    }
    file_ = std::make_unique<std::ifstream>(name, std::ios::binary);
    if (!*file_) {
      err << "archery-tool: cannot read " << name << "\n";
      return false;
    }
    stream_ = file_.get();
    reader_.emplace(*stream_);
    return true;
  }
  CsvReader& reader() { return *reader_; }

 private:
  std::unique_ptr<std::ifstream> file_;
  std::istream* stream_ = nullptr;
  std::optional<CsvReader> reader_;
};

bool AllEmpty(const std::vector<std::string>& fields) {
  for (const auto& f : fields) {
    if (!f.empty()) return false;
  }
  return true;
}

std::string NameOf(const club::ParticipantRecord& record) {
  return text::InterchangeToUtf8(record.LastName()) + ", " + text::InterchangeToUtf8(record.FirstName());
}

// Reads the header row; false (reported) when the file has none that can be used.
std::optional<ColumnMap> ReadHeader(CsvReader& reader, const std::string& file, std::ostream& err) {
  CsvRecord header;
  std::string error;
  if (!reader.Next(header, error)) {
    err << file << ": the file is empty; its first row must name the columns\n";
    return std::nullopt;
  }
  if (error.empty()) {
    if (auto map = ColumnMap::FromHeader(header.fields, error)) return map;
  }
  err << file << ": line " << header.line << ": " << error << "\n";
  return std::nullopt;
}

// The start of import and remove: the fileblock opened, the CSV file open and its header
// row read into columns. Returns kExitOk, or the exit code to end the command with.
int BeginCsvCommand(const ToolArguments& args, Streams io, ToolSession& session, CsvInput& input,
                    std::optional<ColumnMap>& columns) {
  if (!session.Begin(args.directory) || !input.Open(args.file, io.in, io.err) ||
      !session.Open(args.save_mode)) {
    return kExitFailed;
  }
  columns = ReadHeader(input.reader(), args.file, io.err);
  return columns ? kExitOk : kExitFindings;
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

}  // namespace

int ImportCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  CsvInput input;
  std::optional<ColumnMap> columns;
  if (const int exit = BeginCsvCommand(args, io, session, input, columns); exit != kExitOk) {
    return exit;
  }
  CsvReader& reader = input.reader();

  int added = 0, refused = 0;
  bool failed = false;
  CsvRecord row;
  std::string error;
  std::vector<std::string> errors;
  club::ParticipantRecord record;
  while (!failed && reader.Next(row, error)) {
    if (!error.empty()) {
      io.err << "line " << row.line << ": " << error << "; the row was not added\n";
      ++refused;
      continue;
    }
    if (AllEmpty(row.fields)) continue;
    if (!RowToParticipant(*columns, row.fields, record, errors)) {
      for (const auto& e : errors) io.err << "line " << row.line << ", " << e << "\n";
      ++refused;
      continue;
    }
    const ChangeResult r = AddParticipant(session.fileblock(), record);
    switch (r.outcome) {
      case ChangeOutcome::kDone:
        ++added;
        break;
      case ChangeOutcome::kNameExists:
        io.err << "line " << row.line << ", columns last_name and first_name: " << NameOf(record)
               << " is in the fileblock already. The name already exists.\n";
        ++refused;
        break;
      default:
        ReportFailure(r, row.line, io.err);
        ++refused;
        failed = true;
    }
  }
  const bool closed = session.Close();
  io.out << "import " << args.file << ": " << added << " added, " << refused << " refused\n";
  if (failed || !closed) return kExitFailed;
  return refused > 0 ? kExitFindings : kExitOk;
}

int RemoveCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  CsvInput input;
  std::optional<ColumnMap> columns;
  if (const int exit = BeginCsvCommand(args, io, session, input, columns); exit != kExitOk) {
    return exit;
  }
  CsvReader& reader = input.reader();

  int removed = 0, refused = 0;
  bool failed = false;
  CsvRecord row;
  std::string error;
  while (!failed && reader.Next(row, error)) {
    if (!error.empty()) {
      io.err << "line " << row.line << ": " << error << "; nothing removed for it\n";
      ++refused;
      continue;
    }
    if (AllEmpty(row.fields)) continue;
    if (row.fields.size() != columns->width()) {
      io.err << "line " << row.line << ": the row has " << row.fields.size()
             << " fields where the header names " << columns->width() << " columns\n";
      ++refused;
      continue;
    }
    // The name key of the row, built as import builds it.
    club::ParticipantRecord wanted;
    bool usable = true;
    for (const Column column : {Column::kLastName, Column::kFirstName}) {
      const club::CellResult cell = club::ConvertTextCell(columns->Cell(row.fields, column), club::kNamePicture, club::kNameLength);
      if (!cell.ok()) {
        io.err << "line " << row.line << ", column " << ColumnName(column) << ": " << cell.error << "\n";
        usable = false;
      } else if (column == Column::kLastName) {
        wanted.SetLastName(cell.value);
      } else {
        wanted.SetFirstName(cell.value);
      }
    }
    if (!usable) {
      ++refused;
      continue;
    }
    RecordRef ref = 0;
    IndexFind(session.fileblock(), club::kKeyLastName, ref, club::ParticipantKey(wanted, club::kKeyLastName));
    if (!IsamSuccess) {
      if (IsamError == store::kErrNoSuchKey) {
        io.err << "line " << row.line << ": no participant " << NameOf(wanted) << " in the fileblock\n";
        ++refused;
        continue;
      }
      ChangeResult r;
      r.error = IsamError;
      r.step = "IndexFind on index 1";
      ReportFailure(r, row.line, io.err);
      failed = true;
      break;
    }
    club::ParticipantRecord stored;
    RecordRead(session.fileblock(), ref, stored.Bytes());
    if (!IsamSuccess || stored.Status() != 0 ||
        club::ParticipantKey(stored, club::kKeyLastName) != club::ParticipantKey(wanted, club::kKeyLastName)) {
      io.err << "line " << row.line << ": index 1 names record " << ref << " for " << NameOf(wanted)
             << ", but that record is "
             << (!IsamSuccess ? "unreadable (" + IsamErrorText(IsamError) + ")"
                              : stored.Status() != 0 ? std::string("deleted") : "another participant")
             << "; nothing removed ('archery-tool check' tells more)\n";
      ++refused;
      continue;
    }
    const ChangeResult r = DeleteParticipant(session.fileblock(), ref, stored);
    if (r.outcome == ChangeOutcome::kDone) {
      ++removed;
    } else {
      ReportFailure(r, row.line, io.err);
      ++refused;
      failed = true;
    }
  }
  const bool closed = session.Close();
  io.out << "remove " << args.file << ": " << removed << " removed, " << refused << " refused\n";
  if (failed || !closed) return kExitFailed;
  return refused > 0 ? kExitFindings : kExitOk;
}

}  // namespace tool
