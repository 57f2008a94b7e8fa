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

// Writes one record (no BOM, CRLF at the end), fields separated by delimiter ("," ";"
// or a tab).
void WriteCsvRecord(std::ostream& out, const std::vector<std::string>& fields, char delimiter = ',');
// The field as it is written: quoted when it holds the delimiter, a comma, a quote, a
// control character or a blank at either end.
std::string CsvField(std::string_view field, char delimiter = ',');

}  // namespace text
