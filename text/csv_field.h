// Writing comma-separated values: a field quoted only when it must be (or when its
// edges are blank, which some spreadsheets would otherwise trim), a record ended with
// CRLF. Field bytes are written as they are (no character set conversion). The reader
// of such files is archery-tool's (tool/csv.h); the writer is here because the results
// files of both programs are written with it too.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// How fields are written: the separator ("," ";" or a tab), and whether a field that a
// spreadsheet would take for a formula (one beginning with "=", "+", "-", "@", a tab or a
// carriage return) is written so that it shows as text: an apostrophe before it, the
// mark spreadsheets take for "this cell is text". Off by default: a file read back then
// gives those fields with the apostrophe, not as they were.
struct CsvStyle {
  char delimiter = ',';
  bool spreadsheet_safe = false;
};

// Writes one record (no BOM, CRLF at the end), fields separated by delimiter.
void WriteCsvRecord(std::ostream& out, const std::vector<std::string>& fields, char delimiter = ',');
void WriteCsvRecord(std::ostream& out, const std::vector<std::string>& fields, const CsvStyle& style);
// The field as it is written: quoted when it holds the delimiter, a comma, a quote, a
// control character or a blank at either end (and, spreadsheet-safe, when it begins
// like a formula).
std::string CsvField(std::string_view field, char delimiter = ',');
std::string CsvField(std::string_view field, const CsvStyle& style);

}  // namespace text
