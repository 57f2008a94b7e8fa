// Fuzz harness: a CSV file through the import's reader and row conversion, as
// `archery-tool import` takes one: the header row names the columns, each further row
// becomes the record typing its cells into the form would store (or is refused).
//
// Besides the sanitizers' findings: the reader must end (a record per line at most) and
// a record must never hold more bytes than the input; a row that is accepted must give
// a record that export writes back as a row importing to the same bytes, and one that
// the form could have stored (participant/participant_values.h).
//
// Input: the file's bytes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "participant/participant.h"
#include "participant/participant_values.h"
#include "tool/csv.h"
#include "tool/participant_row.h"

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
    const std::vector<std::string> row = tool::ParticipantToRow(participant);
    std::vector<std::string> names(tool::ColumnNames().begin(), tool::ColumnNames().end());
    std::string header_error;
    const auto all = tool::ColumnMap::FromHeader(names, header_error);
    if (!all) fuzz::Finding("the export's header is refused");
    participant::ParticipantRecord again;
    errors.clear();
    if (!tool::RowToParticipant(*all, row, again, errors)) {
      fuzz::Finding(("an exported row is refused: " + (errors.empty() ? std::string() : errors[0])).c_str());
    }
    if (!std::equal(participant.Bytes().begin(), participant.Bytes().end(), again.Bytes().begin())) {
      fuzz::Finding("an exported row imports to other bytes");
    }
  }
  return 0;
}
