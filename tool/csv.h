// Comma-separated values: a reader and a writer of records of text fields.
//
// The reader takes the forms spreadsheets save: fields separated by ",", ";" or a tab
// (given, or found in the header line: the one of the three that stands most often there
// outside quotes, "," when none does), records ended by CRLF, LF or a lone CR, a field
// in double quotes may hold separators, line ends and doubled quotes ("" stands for one
// "). A UTF-8 byte order mark at the very start is skipped when asked. Completely empty
// lines are skipped. Field bytes are passed on as they are (no character set
// conversion, no trimming).
//
// Faults, each reported with the line the record starts on:
//   - a malformed record (a quote inside an unquoted field, anything but a separator or
//     a line end after a closing quote, a quoted field still open at the end of the
//     input): refused, and the reader goes on with the next line;
//   - a record longer than kMaxRecordBytes (64 KiB; the longest participant row is a few
//     hundred bytes): refused, and the reader goes on after the next line end. When no
//     line end comes within kMaxSkipBytes more (1 MiB) the input is no text file: the
//     reader stops. Memory stays bounded whatever the input;
//   - a read error (with the system's reason) or a stop signal: the reader stops.
// Next returns false at the end and at a stop; stop() tells which. The reader never reads
// past the end of its input and never fails on any byte sequence.
//
// The source (or stream) must outlive the reader. The writer (text/csv_field.h) quotes a
// field only when it must (or when its edges are blank, which some spreadsheets would
// otherwise trim) and ends every record with CRLF.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "text/csv_field.h"
#include "tool/byte_source.h"

namespace tool {

inline constexpr std::size_t kMaxRecordBytes = 64 * 1024;
inline constexpr std::size_t kMaxSkipBytes = 1024 * 1024;

struct CsvRecord {
  std::vector<std::string> fields;
  int line = 0;  // the physical line (from 1) on which the record starts
};

// The same record without copies: each field a view of the reader's own bytes, valid
// until the reader's next call (the bulk import reads a million rows through it).
// `text` holds every field, any two of them apart by at least one byte below 0x80 (a
// separator, a quote), so a test that such bytes cannot upset holds for every field when
// it holds for the text: the text is well-formed UTF-8 exactly when every field is.
struct CsvRow {
  std::vector<std::string_view> fields;
  std::string_view text;
  int line = 0;
};

struct CsvOptions {
  char delimiter = 0;     // 0: found in the header line
  bool skip_bom = true;   // a UTF-8 byte order mark at the start is no data
};

// Why the reader stopped giving records.
struct CsvStop {
  enum Kind { kNone, kEnd, kReadError, kSignal, kNoLineEnd } kind = kNone;
  int error = 0;   // kReadError: errno; kSignal: the signal
  int line = 0;    // where the reader was
};

class CsvReader {
 public:
  explicit CsvReader(std::istream& in);
  CsvReader(ByteSource& source, CsvOptions options);
  ~CsvReader();

  // The next record. False at the end of the input or at a stop (see stop()). When the
  // record is refused, returns true with error describing the fault (record.fields then
  // holds what was read up to it); otherwise error is empty.
  bool Next(CsvRecord& record, std::string& error);
  bool Next(CsvRow& row, std::string& error);

  const CsvStop& stop() const { return stop_; }
  // The separator in use: the one given, or found in the header line ("," before it).
  char delimiter() const { return delimiter_ ? delimiter_ : ','; }
  // Bytes taken from the input so far, and the input's size when known (else 0).
  std::int64_t bytes_read() const { return consumed_; }
  std::int64_t input_size() const { return source_->Size(); }
  // True when the input began with a UTF-8 byte order mark (skipped or not).
  bool had_bom() const { return had_bom_; }

 private:
  int Get();   // next byte or -1; counts lines
  int Peek();
  bool Fill();  // more bytes into the buffer; false at the end or a stop
  void Start();
  void FindDelimiter();
  bool SkipToLineEnd(std::size_t limit);
  // Reads the next record (its field bytes into row_, field i at spans_[i]); the result
  // of Next.
  bool ReadRecord(std::string& error);
  // The record from here when it is of the common kind, in one pass and one copy; false,
  // having taken nothing, for any other (see csv.cpp).
  bool QuickRecord();
  // Appends to the field being read the bytes from here that are neither a quote nor a
  // line end (nor, outside quotes, the separator), as far as the buffer holds them.
  void TakeRun(bool quoted);
  void Put(char c);
  // The field ends here; a separator after it keeps it apart from the next one.
  void EndField() {
    spans_.push_back({field_begin_, row_end_});
    Put(delimiter_);
    field_begin_ = row_end_;
  }

  std::unique_ptr<ByteSource> owned_;
  ByteSource* source_;
  CsvOptions options_;
  char delimiter_ = 0;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool at_end_ = false;
  std::int64_t consumed_ = 0;
  int line_ = 1;
  bool started_ = false;
  bool had_bom_ = false;
  CsvStop stop_;
  // The record being read: its bytes, where in them each field lies, and the line it
  // starts on. Kept from record to record, so reading allocates nothing.
  struct Span {
    std::size_t begin, end;
  };
  std::vector<char> row_;
  std::size_t row_end_ = 0;
  std::size_t field_begin_ = 0;
  std::vector<Span> spans_;
  std::vector<std::size_t> doubled_;  // QuickRecord: the fields that hold doubled quotes
  int record_line_ = 0;
};


using text::CsvField;
using text::WriteCsvRecord;

}  // namespace tool
