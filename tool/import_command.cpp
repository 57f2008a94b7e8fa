// import and remove: one participant per row of a CSV file.
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "participant/participant_fields.h"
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

std::string NameOf(const participant::ParticipantRecord& record) {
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

// What one row of import or remove came to.
enum class RowOutcome {
  kDone,     // added / removed
  kRefused,  // reported; the command goes on with the next row
  kStopped,  // a store failure, reported: the command stops after this row
};

// The words a command's messages and summary use.
struct CsvCommandWords {
  std::string_view command;    // "import"
  std::string_view done;       // "added"
  std::string_view not_done;   // after a row the CSV reader refused: "the row was not added"
};

using RowAction =
    std::function<RowOutcome(const CsvRecord& row, const ColumnMap& columns, Fileblock* fileblock)>;

// The frame of import and remove: the fileblock opened, the CSV file open and its header
// row read into columns; then every row, refused when the CSV reader refuses it, passed
// over when all its fields are empty, otherwise handed to `action`, until the rows end or
// a row stops the command. Closes the fileblock, writes the summary and returns the exit
// code. A row that stopped the command counts as refused.
int RunCsvCommand(const ToolArguments& args, Streams io, const CsvCommandWords& words,
                  const RowAction& action) {
  ToolSession session(io.err);
  CsvInput input;
  if (!session.Begin(args.directory) || !input.Open(args.file, io.in, io.err) ||
      !session.Open(args.save_mode)) {
    return kExitFailed;
  }
  const std::optional<ColumnMap> columns = ReadHeader(input.reader(), args.file, io.err);
  if (!columns) return kExitFindings;

  int done = 0, refused = 0;
  bool stopped = false;
  CsvRecord row;
  std::string error;
  while (!stopped && input.reader().Next(row, error)) {
    if (!error.empty()) {
      io.err << "line " << row.line << ": " << error << "; " << words.not_done << "\n";
      ++refused;
      continue;
    }
    if (AllEmpty(row.fields)) continue;
    switch (action(row, *columns, session.fileblock())) {
      case RowOutcome::kDone:
        ++done;
        break;
      case RowOutcome::kStopped:
        stopped = true;
        [[fallthrough]];
      case RowOutcome::kRefused:
        ++refused;
        break;
    }
  }
  const bool closed = session.Close();
  io.out << words.command << " " << args.file << ": " << done << " " << words.done << ", " << refused
         << " refused\n";
  if (stopped || !closed) return kExitFailed;
  return refused > 0 ? kExitFindings : kExitOk;
}

// The participant a row of remove names: its name key built as import builds it.
std::optional<participant::ParticipantRecord> NamedParticipant(const CsvRecord& row, const ColumnMap& columns,
                                                        std::ostream& err) {
  participant::ParticipantRecord wanted;
  bool usable = true;
  for (const Column column : {Column::kLastName, Column::kFirstName}) {
    const participant::CellResult cell =
        participant::ConvertTextCell(columns.Cell(row.fields, column), participant::kNamePicture, participant::kNameLength);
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
  std::vector<std::string> errors;
  participant::ParticipantRecord record;
  const auto add = [&](const CsvRecord& row, const ColumnMap& columns, Fileblock* fileblock) {
    if (!RowToParticipant(columns, row.fields, record, errors)) {
      for (const auto& e : errors) io.err << "line " << row.line << ", " << e << "\n";
      return RowOutcome::kRefused;
    }
    const ChangeResult r = AddParticipant(fileblock, record);
    switch (r.outcome) {
      case ChangeOutcome::kDone:
        return RowOutcome::kDone;
      case ChangeOutcome::kNameExists:
        io.err << "line " << row.line << ", columns last_name and first_name: " << NameOf(record)
               << " is in the fileblock already. The name already exists.\n";
        return RowOutcome::kRefused;
      default:
        ReportFailure(r, row.line, io.err);
        return RowOutcome::kStopped;
    }
  };
  return RunCsvCommand(args, io, {"import", "added", "the row was not added"}, add);
}

int RemoveCommand(const ToolArguments& args, Streams io) {
  const auto remove = [&](const CsvRecord& row, const ColumnMap& columns, Fileblock* fileblock) {
    if (row.fields.size() != columns.width()) {
      io.err << "line " << row.line << ": the row has " << row.fields.size()
             << " fields where the header names " << columns.width() << " columns\n";
      return RowOutcome::kRefused;
    }
    const std::optional<participant::ParticipantRecord> wanted = NamedParticipant(row, columns, io.err);
    if (!wanted) return RowOutcome::kRefused;
    const std::string name_key = participant::ParticipantKey(*wanted, participant::kKeyLastName);
    RecordRef ref = 0;
    IndexFind(fileblock, participant::kKeyLastName, ref, name_key);
    if (!IsamSuccess) {
      if (IsamError == store::kErrNoSuchKey) {
        io.err << "line " << row.line << ": no participant " << NameOf(*wanted) << " in the fileblock\n";
        return RowOutcome::kRefused;
      }
      ChangeResult r;
      r.error = IsamError;
      r.step = "IndexFind on index 1";
      ReportFailure(r, row.line, io.err);
      return RowOutcome::kStopped;
    }
    participant::ParticipantRecord stored;
    RecordRead(fileblock, ref, stored.Bytes());
    if (!IsamSuccess || stored.Status() != 0 ||
        participant::ParticipantKey(stored, participant::kKeyLastName) != name_key) {
      io.err << "line " << row.line << ": index 1 names record " << ref << " for " << NameOf(*wanted)
             << ", but that record is "
             << (!IsamSuccess ? "unreadable (" + IsamErrorText(IsamError) + ")"
                              : stored.Status() != 0 ? std::string("deleted") : "another participant")
             << "; nothing removed ('archery-tool check' tells more)\n";
      return RowOutcome::kRefused;
    }
    const ChangeResult r = DeleteParticipant(fileblock, ref, stored);
    if (r.outcome == ChangeOutcome::kDone) return RowOutcome::kDone;
    ReportFailure(r, row.line, io.err);
    return RowOutcome::kStopped;
  };
  return RunCsvCommand(args, io, {"remove", "removed", "nothing removed for it"}, remove);
}

}  // namespace tool
