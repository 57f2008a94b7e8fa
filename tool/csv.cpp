#include "tool/csv.h"

#include <array>
#include <cstring>

namespace tool {
namespace {

constexpr int kEnd = -1;
constexpr std::size_t kChunk = 64 * 1024;

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

}  // namespace

CsvReader::CsvReader(std::istream& in)
    : owned_(std::make_unique<StreamSource>(in)), source_(owned_.get()), options_{',', true} {}

CsvReader::CsvReader(ByteSource& source, CsvOptions options) : source_(&source), options_(options) {}

CsvReader::~CsvReader() = default;

bool CsvReader::Fill() {
  if (at_end_) return false;
  if (begin_ > 0) {
    // Keep what is unread at the front; the buffer never holds more than two chunks.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() < end_ + kChunk) buffer_.resize(end_ + kChunk);
  const ReadResult r = source_->Read(buffer_.data() + end_, kChunk);
  if (r.count > 0) {
    end_ += r.count;
    return true;
  }
  at_end_ = true;
  if (r.stopped) {
    stop_ = {CsvStop::kSignal, 0, line_};
  } else if (r.error != 0) {
    stop_ = {CsvStop::kReadError, r.error, line_};
  }
  return false;
}

int CsvReader::Peek() {
  if (begin_ == end_ && !Fill()) return kEnd;
  return static_cast<unsigned char>(buffer_[begin_]);
}

int CsvReader::Get() {
  const int c = Peek();
  if (c == kEnd) return kEnd;
  ++begin_;
  ++consumed_;
  // A line ends at LF, and at a CR that no LF follows; CRLF counts once.
  if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
  return c;
}

void CsvReader::TakeRun(std::string& field, bool quoted) {
  // The bytes up to the next one that needs a look of its own (a quote, a line end and,
  // outside quotes, the separator), in one piece: the loops then go on byte by byte.
  std::size_t at = begin_;
  while (at < end_) {
    const char c = buffer_[at];
    if (c == '"' || c == '\r' || c == '\n' || (!quoted && c == delimiter_)) break;
    ++at;
  }
  field.append(buffer_.data() + begin_, at - begin_);
  consumed_ += static_cast<std::int64_t>(at - begin_);
  begin_ = at;
}

// The separator of the header line: of ",", ";" and tab the one that stands there most
// often outside quotes; "," on a tie or when none does.
void CsvReader::FindDelimiter() {
  delimiter_ = options_.delimiter;
  if (delimiter_ != 0) return;
  auto line_end = [this](std::size_t& at) {
    bool quoted = false;
    for (at = begin_; at < end_; ++at) {
      if (buffer_[at] == '"') quoted = !quoted;
      if (!quoted && IsLineEnd(buffer_[at])) return true;
    }
    return false;
  };
  std::size_t at = 0;
  while (!line_end(at) && end_ - begin_ < kMaxRecordBytes && Fill()) {
  }
  std::array<int, 3> counts{};
  constexpr std::array<char, 3> kCandidates = {',', ';', '\t'};
  bool quoted = false;
  for (std::size_t i = begin_; i < at; ++i) {
    if (buffer_[i] == '"') quoted = !quoted;
    for (std::size_t k = 0; k < kCandidates.size(); ++k) {
      if (!quoted && buffer_[i] == kCandidates[k]) ++counts[k];
    }
  }
  delimiter_ = ',';
  int best = counts[0];
  for (std::size_t k = 1; k < kCandidates.size(); ++k) {
    if (counts[k] > best) best = counts[k], delimiter_ = kCandidates[k];
  }
}

void CsvReader::Start() {
  started_ = true;
  if (Peek() == 0xEF && end_ - begin_ >= 3 && std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) {
    had_bom_ = true;
    if (options_.skip_bom) {
      begin_ += 3;
      consumed_ += 3;
    }
  }
  FindDelimiter();
}

// Reads up to and including the next line end (CRLF once), at most limit bytes. False
// when the limit came first.
bool CsvReader::SkipToLineEnd(std::size_t limit) {
  for (std::size_t n = 0; n < limit; ++n) {
    const int c = Get();
    if (c == kEnd) return true;
    if (c == '\n') return true;
    if (c == '\r') {
      if (Peek() == '\n') Get();
      return true;
    }
  }
  return false;
}

bool CsvReader::Next(CsvRecord& record, std::string& error) {
  record.fields.clear();
  error.clear();
  if (stop_.kind != CsvStop::kNone) return false;
  if (!started_) Start();
  while (IsLineEnd(Peek())) Get();  // empty lines
  if (Peek() == kEnd) {
    if (stop_.kind == CsvStop::kNone) stop_ = {CsvStop::kEnd, 0, line_};
    return false;
  }
  record.line = line_;
  record.fields.emplace_back();
  const std::int64_t start = consumed_;
  const auto too_long = [&] { return consumed_ - start > static_cast<std::int64_t>(kMaxRecordBytes); };
  // A stop part-way through a record drops the record: it was never read whole.
  const auto stopped = [this] { return stop_.kind == CsvStop::kReadError || stop_.kind == CsvStop::kSignal; };
  const auto refuse_long = [&] {
    record.fields.clear();
    const int first = record.line;
    if (!SkipToLineEnd(kMaxSkipBytes)) {
      error = "the record is longer than " + std::to_string(kMaxRecordBytes / 1024) +
              " KiB, and no line end follows within " + std::to_string(kMaxSkipBytes / 1024 / 1024) +
              " MiB: this is no CSV file of participants";
      stop_ = {CsvStop::kNoLineEnd, 0, line_};
      return !stopped();
    }
    if (stopped()) return false;
    error = "the record is longer than " + std::to_string(kMaxRecordBytes / 1024) +
            " KiB (the longest row of participants is a few hundred bytes; a quote left open?)";
    if (line_ - 1 > first) error += "; lines " + std::to_string(first) + " to " + std::to_string(line_ - 1) + " skipped";
    return true;
  };
  // After a malformed field the rest of its line goes too (no farther than a long record).
  auto skip_line = [&] {
    if (!SkipToLineEnd(kMaxRecordBytes + kMaxSkipBytes)) {
      error += "; no line end follows within " + std::to_string(kMaxSkipBytes / 1024 / 1024) +
               " MiB: this is no CSV file of participants";
      stop_ = {CsvStop::kNoLineEnd, 0, line_};
    }
  };

  while (true) {
    std::string& field = record.fields.back();
    if (Peek() == '"' && field.empty()) {
      Get();
      while (true) {
        TakeRun(field, true);
        if (too_long()) return refuse_long();
        const int c = Get();
        if (c == kEnd) {
          if (stopped()) return false;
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
      if (after != delimiter_ && after != kEnd && !IsLineEnd(after)) {
        error = "text follows the closing quote of field " + std::to_string(record.fields.size());
        skip_line();
        return !stopped();
      }
    }
    while (true) {
      TakeRun(field, false);
      if (too_long()) return refuse_long();
      const int c = Peek();
      if (c == kEnd || IsLineEnd(c) || c == delimiter_) break;
      if (c == '"') {
        error = "a quote inside unquoted field " + std::to_string(record.fields.size()) +
                " (quote the whole field and double the quote)";
        skip_line();
        return !stopped();
      }
      field += static_cast<char>(Get());
    }
    if (stopped()) return false;
    const int c = Get();
    if (c == delimiter_) {
      record.fields.emplace_back();
      continue;
    }
    if (c == '\r' && Peek() == '\n') Get();
    return !stopped();
  }
}

}  // namespace tool
