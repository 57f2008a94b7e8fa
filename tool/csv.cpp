#include "tool/csv.h"

#include <cstring>

namespace tool {
namespace {

constexpr int kEnd = -1;
constexpr std::size_t kBlock = 64 << 10;

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

// The bytes that end a run of an unquoted field, and of a quoted one (whose line ends
// are taken one by one, to count them).
struct Stops {
  bool unquoted[256] = {};
  bool quoted[256] = {};
  Stops() {
    for (const char c : {',', '\r', '\n', '"'}) unquoted[static_cast<unsigned char>(c)] = true;
    for (const char c : {'\r', '\n', '"'}) quoted[static_cast<unsigned char>(c)] = true;
  }
};
const Stops kStops;

// The field at `n` of the record, made empty (the vector keeps the fields of the record
// before, with their memory).
std::string& FieldAt(std::vector<std::string>& fields, std::size_t n) {
  if (n < fields.size()) {
    fields[n].clear();
  } else {
    fields.emplace_back();
  }
  return fields[n];
}

}  // namespace

CsvReader::CsvReader(std::istream& in) : buf_(in.rdbuf()), block_(kBlock) {}

bool CsvReader::Fill() {
  if (at_ < end_) return true;
  if (buf_ == nullptr) return false;
  const std::streamsize got = buf_->sgetn(block_.data(), static_cast<std::streamsize>(block_.size()));
  at_ = 0;
  end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  return end_ > 0;
}

int CsvReader::Peek() {
  if (at_ == end_ && !Fill()) return kEnd;
  return static_cast<unsigned char>(block_[at_]);
}

int CsvReader::Get() {
  if (at_ == end_ && !Fill()) return kEnd;
  const int c = static_cast<unsigned char>(block_[at_++]);
  // A line ends at LF, and at a CR that no LF follows; CRLF counts once.
  if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
  return c;
}

void CsvReader::TakeRun(std::string& field, const bool* stops) {
  while (at_ < end_ || Fill()) {
    const char* from = block_.data() + at_;
    const char* to = from;
    const char* last = block_.data() + end_;
    while (to < last && !stops[static_cast<unsigned char>(*to)]) ++to;
    field.append(from, static_cast<std::size_t>(to - from));
    at_ += static_cast<std::size_t>(to - from);
    if (to < last) return;
  }
}

bool CsvReader::Next(CsvRecord& record, std::string& error) {
  std::vector<std::string>& fields = record.fields;
  std::size_t count = 0;  // fields of this record so far
  error.clear();
  // Every way out of the record leaves exactly its fields.
  struct Trim {
    std::vector<std::string>& fields;
    std::size_t& count;
    ~Trim() { fields.resize(count); }
  } trim{fields, count};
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
          FieldAt(fields, count++).append({'\xEF', '\xBB'});
        }
      } else {
        record.line = line_;
        FieldAt(fields, count++).push_back('\xEF');
      }
    }
  }
  if (count == 0) {
    while (IsLineEnd(Peek())) Get();  // empty lines
    if (Peek() == kEnd) return false;
    record.line = line_;
    FieldAt(fields, count++);
  }

  // Most records lie whole in the block and hold no quote: split at the commas at once.
  if (count == 1 && fields[0].empty()) {
    const char* from = block_.data() + at_;
    const char* last = block_.data() + end_;
    const char* to = from;
    while (to < last && !kStops.quoted[static_cast<unsigned char>(*to)]) ++to;
    if (to < last && *to != '"') {
      for (const char* field = from;;) {
        const char* comma = static_cast<const char*>(std::memchr(field, ',', static_cast<std::size_t>(to - field)));
        const char* field_end = comma != nullptr ? comma : to;
        fields[count - 1].assign(field, static_cast<std::size_t>(field_end - field));
        if (comma == nullptr) break;
        field = comma + 1;
        FieldAt(fields, count++);
      }
      at_ += static_cast<std::size_t>(to - from);
      if (Get() == '\r' && Peek() == '\n') Get();
      return true;
    }
  }

  auto skip_line = [this] {
    while (Peek() != kEnd && !IsLineEnd(Peek())) Get();
    if (Get() == '\r' && Peek() == '\n') Get();
  };

  while (true) {
    std::string& field = fields[count - 1];
    if (Peek() == '"' && field.empty()) {
      Get();
      while (true) {
        TakeRun(field, kStops.quoted);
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
        error = "text follows the closing quote of field " + std::to_string(count);
        skip_line();
        return true;
      }
    }
    TakeRun(field, kStops.unquoted);
    if (Peek() == '"') {
      error = "a quote inside unquoted field " + std::to_string(count) +
              " (quote the whole field and double the quote)";
      skip_line();
      return true;
    }
    const int c = Get();
    if (c == ',') {
      FieldAt(fields, count++);
      continue;
    }
    if (c == '\r' && Peek() == '\n') Get();
    return true;
  }
}

std::string CsvField(std::string_view field) {
  bool quote = !field.empty() && (field.front() == ' ' || field.back() == ' ');
  for (const char ch : field) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ',' || c == '"' || c < 0x20 || c == 0x7F) quote = true;
  }
  if (!quote) return std::string(field);
  std::string out = "\"";
  for (const char ch : field) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
  return out;
}

void WriteCsvRecord(std::ostream& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out << ',';
    out << CsvField(fields[i]);
  }
  out << "\r\n";
}

}  // namespace tool
