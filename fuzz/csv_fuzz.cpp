// Fuzz harness: a CSV file through the import's reader and row conversion, as
// `archery-tool import` takes one: the header row names the columns, each further row
// becomes the record typing its cells into the form would store (or is refused).
//
// Besides the sanitizers' findings: the reader must end (a record per line at most) and
// a record must never hold more bytes than the input; a row that is accepted must give
// a record that export's writer writes back as a file (header and row, with the
// separators and the byte order mark export can give) whose row the import's reader and
// row conversion take to the same bytes, and one that the form could have stored
// (participant/participant_values.h).
//
// Input: the file's bytes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "participant/participant.h"
#include "participant/participant_values.h"
#include "tool/byte_source.h"
#include "tool/csv.h"
#include "tool/participant_row.h"
#include "tool/text_encoding.h"

namespace {

// The record written as export writes a file (the header row, then its row; a byte order
// mark and a separator other than the comma as --bom and --delimiter give them, taken by
// turns), read back as import reads one, must give the same bytes.
void ExportAndImportAgain(const participant::ParticipantRecord& participant, size_t turn) {
  const char delimiter = ",;\t"[turn % 3];
  const bool bom = (turn / 3) % 2 == 1;
  std::ostringstream file;
  if (bom) file << "\xEF\xBB\xBF";
  tool::WriteCsvRecord(file, std::vector<std::string>(tool::ColumnNames().begin(), tool::ColumnNames().end()),
                       delimiter);
  tool::WriteCsvRecord(file, tool::ParticipantToRow(participant), delimiter);

  std::istringstream in(file.str());
  tool::StreamSource source(in);
  tool::CsvReader reader(source, tool::CsvOptions{});
  tool::CsvRecord header;
  std::string error;
  if (!reader.Next(header, error) || !error.empty()) fuzz::Finding(("the export's header row is refused: " + error).c_str());
  std::string header_error;
  const auto columns = tool::ColumnMap::FromHeader(header.fields, header_error);
  if (!columns) fuzz::Finding(("the export's header is refused: " + header_error).c_str());
  tool::CsvRow row;
  if (!reader.Next(row, error) || !error.empty()) fuzz::Finding(("an exported row is refused by the reader: " + error).c_str());
  if (tool::FirstBadUtf8Byte(row.text) != std::string_view::npos) {
    fuzz::Finding("an exported row is not UTF-8, which import refuses");
  }
  participant::ParticipantRecord again;
  std::vector<std::string> errors;
  if (!tool::RowToParticipant(*columns, row.fields, again, errors)) {
    fuzz::Finding(("an exported row is refused: " + (errors.empty() ? std::string() : errors[0])).c_str());
  }
  if (!std::equal(participant.Bytes().begin(), participant.Bytes().end(), again.Bytes().begin())) {
    fuzz::Finding("an exported row imports to other bytes");
  }
  if (reader.Next(row, error) || reader.stop().kind != tool::CsvStop::kEnd) {
    fuzz::Finding("the exported file reads as more than its header and its row");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  tool::CsvReader reader(in);
  tool::CsvRecord record;
  std::string error;
  std::optional<tool::ColumnMap> columns;
  size_t records = 0;
  while (reader.Next(record, error)) {
    if (++records > size + 1) fuzz::Finding("the reader gave more records than the input has bytes");
    size_t bytes = 0;
    for (const std::string& field : record.fields) bytes += field.size();
    if (bytes > size) fuzz::Finding("a record holds more bytes than the input");
    if (!error.empty()) continue;
    if (!columns) {
      std::string header_error;
      columns = tool::ColumnMap::FromHeader(record.fields, header_error);
      if (!columns) return 0;
      continue;
    }
    participant::ParticipantRecord participant;
    std::vector<std::string> errors;
    if (!tool::RowToParticipant(*columns, record.fields, participant, errors)) continue;
    for (const std::string& finding : participant::UnstorableValues(participant)) {
      fuzz::Finding(("an accepted row the form could not store: " + finding).c_str());
    }
    // Exported and imported again: the same bytes.
    ExportAndImportAgain(participant, records);
  }
  return 0;
}
