// Comma-separated values: a reader and a writer of records of text fields.
//
// The reader takes the common form of such files: fields separated by ",", records ended
// by CRLF, LF or a lone CR, a field in double quotes may hold commas, line ends and
// doubled quotes ("" stands for one "). A UTF-8 byte order mark at the very start is
// skipped. Completely empty lines are skipped. Field bytes are passed on as they are
// (no character set conversion, no trimming).
//
// A malformed record (a quote inside an unquoted field, anything but a comma or a line
// end after a closing quote, a quoted field still open at the end of the input) is
// reported with its line and the reader goes on with the next line, so one bad record
// never costs the others. The reader never reads past the end of its stream and never
// fails on any byte sequence.
//
// The stream must outlive the reader. The writer (text/csv_field.h) quotes a field only
// when it must (or when its edges are blank, which some spreadsheets would otherwise
// trim) and ends every record with CRLF.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "text/csv_field.h"

namespace tool {

struct CsvRecord {
  std::vector<std::string> fields;
  int line = 0;  // the physical line (from 1) on which the record starts
};

class CsvReader {
 public:
  explicit CsvReader(std::istream& in);

  // The next record. False at the end of the input. When the record is malformed,
  // returns true with error describing the fault (record.fields then holds what was
  // read up to it); otherwise error is empty.
  bool Next(CsvRecord& record, std::string& error);

 private:
  int Get();   // next byte or -1; counts lines
  int Peek();

  std::streambuf* buf_;
  int line_ = 1;
  bool started_ = false;
};

using text::CsvField;
using text::WriteCsvRecord;

}  // namespace tool
