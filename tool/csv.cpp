#include "tool/csv.h"

namespace tool {
namespace {

constexpr int kEnd = -1;

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

}  // namespace

CsvReader::CsvReader(std::istream& in) : buf_(in.rdbuf()) {}

int CsvReader::Peek() {
  if (buf_ == nullptr) return kEnd;
  const auto c = buf_->sgetc();
  return c == std::streambuf::traits_type::eof() ? kEnd : static_cast<unsigned char>(c);
}

int CsvReader::Get() {
  if (buf_ == nullptr) return kEnd;
  const auto raw = buf_->sbumpc();
  if (raw == std::streambuf::traits_type::eof()) return kEnd;
  const int c = static_cast<unsigned char>(raw);
  // A line ends at LF, and at a CR that no LF follows; CRLF counts once.
  if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
  return c;
}

bool CsvReader::Next(CsvRecord& record, std::string& error) {
  record.fields.clear();
  error.clear();
  if (!started_) {
    started_ = true;
    if (Peek() == 0xEF) {
      // Only a whole byte order mark is skipped; anything else stays data.
      Get();
      if (Peek() == 0xBB) {
        Get();
        if (Peek() == 0xBF) {
          Get();
        } else {
          record.line = line_;
          record.fields.push_back("\xEF\xBB");
        }
      } else {
        record.line = line_;
        record.fields.push_back("\xEF");
      }
    }
  }
  if (record.fields.empty()) {
    while (IsLineEnd(Peek())) Get();  // empty lines
    if (Peek() == kEnd) return false;
    record.line = line_;
    record.fields.emplace_back();
  }

  auto skip_line = [this] {
    while (Peek() != kEnd && !IsLineEnd(Peek())) Get();
    if (Get() == '\r' && Peek() == '\n') Get();
  };

  while (true) {
    std::string& field = record.fields.back();
    if (Peek() == '"' && field.empty()) {
      Get();
      while (true) {
        const int c = Get();
        if (c == kEnd) {
          error = "a quoted field is still open at the end of the file";
          return true;
        }
        if (c == '"') {
          if (Peek() != '"') break;
          Get();
        }
        field += static_cast<char>(c);
      }
      const int after = Peek();
      if (after != ',' && after != kEnd && !IsLineEnd(after)) {
        error = "text follows the closing quote of field " + std::to_string(record.fields.size());
        skip_line();
        return true;
      }
    }
    while (true) {
      const int c = Peek();
      if (c == kEnd || IsLineEnd(c) || c == ',') break;
      if (c == '"') {
        error = "a quote inside unquoted field " + std::to_string(record.fields.size()) +
                " (quote the whole field and double the quote)";
        skip_line();
        return true;
      }
      field += static_cast<char>(Get());
    }
    const int c = Get();
    if (c == ',') {
      record.fields.emplace_back();
      continue;
    }
    if (c == '\r' && Peek() == '\n') Get();
    return true;
  }
}

}  // namespace tool
