#include "tool/csv.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tool {
namespace {

constexpr int kEnd = -1;
constexpr std::size_t kChunk = 64 * 1024;

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

// The first byte of [p, end) that is a quote, a line end or `separator`, else end. Most
// fields are a run of plain bytes ended by the separator: sixteen bytes are tested at a
// time where the machine can.
const char* FindStop(const char* p, const char* end, char separator) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sep = _mm_set1_epi8(separator);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, sep)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return p + __builtin_ctz(mask);
  }
#endif
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '"' || c == '\r' || c == '\n' || c == separator) return p;
  }
  return end;
}

// FindStop for a walk forward through one record: the stops of a block of sixteen bytes
// are found together and handed out one by one, so a field costs a few instructions, not
// a test of its own.
class StopScanner {
 public:
  StopScanner(const char* end, char separator) : end_(end), separator_(separator) {}

  // The first stop at or after p; p never goes back.
  const char* Next(const char* p) {
#if defined(__SSE2__)
    if (block_ != nullptr && p < block_ + 16) {
      const unsigned left = mask_ & (~0u << static_cast<unsigned>(p - block_));
      if (left != 0) return block_ + __builtin_ctz(left);
      p = block_ + 16;
    }
    block_ = nullptr;
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i sep = _mm_set1_epi8(separator_);
    for (; end_ - p >= 16; p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, sep)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      if (mask != 0) {
        block_ = p;
        mask_ = mask;
        return p + __builtin_ctz(mask);
      }
    }
#endif
    return FindStop(p, end_, separator_);
  }

 private:
  const char* const end_;
  const char separator_;
  const char* block_ = nullptr;  // the block of mask_; null: none
  unsigned mask_ = 0;            // bit i: block_[i] is a stop
};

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

void CsvReader::Put(char c) {
  if (row_end_ == row_.size()) row_.resize(row_.size() * 2 + 256);
  row_[row_end_++] = c;
}

void CsvReader::TakeRun(bool quoted) {
  // The bytes up to the next one that needs a look of its own (a quote, a line end and,
  // outside quotes, the separator), in one piece: the loops then go on byte by byte.
  const char* from = buffer_.data() + begin_;
  const std::size_t n = static_cast<std::size_t>(FindStop(from, buffer_.data() + end_, quoted ? '"' : delimiter_) - from);
  if (n == 0) return;
  if (row_end_ + n > row_.size()) row_.resize(std::max(row_.size() * 2, row_end_ + n));
  std::memcpy(row_.data() + row_end_, from, n);
  row_end_ += n;
  consumed_ += static_cast<std::int64_t>(n);
  begin_ += n;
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

// The common record: whole in the buffer up to its line end, within the bound, its
// fields unquoted or quoted without line ends inside. Such a record reads the same byte
// by byte (below) as here, where its bytes are scanned once for the bytes that matter and
// copied once; fields are spans of the copy, and a field with doubled quotes is made
// single in place (the bytes it gives up become separators, as the reading byte by byte
// puts one after each field). Anything else (a malformed field, a line end inside quotes,
// a CR that ends the buffer, whose LF may follow in the next read, the end of the input)
// is left to the reading byte by byte, from the record's start, so that it is read,
// refused and counted as always.
bool CsvReader::QuickRecord() {
  const char* const base = buffer_.data() + begin_;
  const char* const end = buffer_.data() + std::min(end_, begin_ + kMaxRecordBytes);
  const auto at = [base](const char* p) { return static_cast<std::size_t>(p - base); };
  spans_.clear();
  doubled_.clear();
  bool doubled = false;  // the quoted field being read has a doubled quote
  const char* p = base;
  const char* field = base;
  bool quoted = *p == '"';
  if (quoted) field = ++p;
  StopScanner stops(end, delimiter_);
  for (;;) {
    p = stops.Next(p);
    if (p == end) return false;
    if (quoted) {
      if (*p == delimiter_) {  // a separator inside quotes is text
        ++p;
        continue;
      }
      if (*p != '"' || p + 1 == end) return false;
      if (p[1] == '"') {  // a doubled quote: a quote of the text
        doubled = true;
        p += 2;
        continue;
      }
      if (doubled) doubled_.push_back(spans_.size());
      doubled = false;
      spans_.push_back({at(field), at(p)});
      quoted = false;
      ++p;
      if (*p != delimiter_ && *p != '\r' && *p != '\n') return false;
    } else {
      if (*p == '"') return false;
      spans_.push_back({at(field), at(p)});
    }
    if (*p == delimiter_) {
      if (++p == end) return false;
      quoted = *p == '"';
      if (quoted) ++p;
      field = p;
      continue;
    }
    // The line end: LF, CRLF or a lone CR, one line.
    std::size_t taken = at(p) + 1;
    if (*p == '\r') {
      if (p + 1 == end) return false;
      if (p[1] == '\n') ++taken;
    }
    if (row_.size() < taken) row_.resize(std::max(taken, 2 * row_.size()));
    std::memcpy(row_.data(), base, taken);
    for (const std::size_t f : doubled_) {
      // Every quote inside the field is the first of a pair: keep it, drop the second.
      Span& span = spans_[f];
      char* const bytes = row_.data();
      std::size_t to = span.begin;
      for (std::size_t from = span.begin; from < span.end; ++from) {
        bytes[to++] = bytes[from];
        if (bytes[from] == '"') ++from;
      }
      std::fill(bytes + to, bytes + span.end, delimiter_);
      span.end = to;
    }
    row_end_ = taken;
    begin_ += taken;
    consumed_ += static_cast<std::int64_t>(taken);
    ++line_;
    return true;
  }
}

bool CsvReader::ReadRecord(std::string& error) {
  row_end_ = 0;
  field_begin_ = 0;
  spans_.clear();
  error.clear();
  if (stop_.kind != CsvStop::kNone) return false;
  if (!started_) Start();
  while (IsLineEnd(Peek())) Get();  // empty lines
  if (Peek() == kEnd) {
    if (stop_.kind == CsvStop::kNone) stop_ = {CsvStop::kEnd, 0, line_};
    return false;
  }
  record_line_ = line_;
  if (QuickRecord()) return true;
  spans_.clear();
  const std::int64_t start = consumed_;
  const auto too_long = [&] { return consumed_ - start > static_cast<std::int64_t>(kMaxRecordBytes); };
  // A stop part-way through a record drops the record: it was never read whole.
  const auto stopped = [this] { return stop_.kind == CsvStop::kReadError || stop_.kind == CsvStop::kSignal; };
  // A record past the bound is given up whole: none of its fields is kept.
  const auto refuse_long = [&] {
    row_end_ = 0;
    field_begin_ = 0;
    spans_.clear();
    const int first = record_line_;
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
  // After a malformed field the rest of its line goes too (no farther than a long record);
  // the record keeps the fields read up to the fault, that one included.
  auto skip_line = [&] {
    EndField();
    if (!SkipToLineEnd(kMaxRecordBytes + kMaxSkipBytes)) {
      error += "; no line end follows within " + std::to_string(kMaxSkipBytes / 1024 / 1024) +
               " MiB: this is no CSV file of participants";
      stop_ = {CsvStop::kNoLineEnd, 0, line_};
    }
  };
  // The field being read counts as the record's last (spans_ holds the ones before it).
  const auto field_number = [this] { return std::to_string(spans_.size() + 1); };

  while (true) {
    if (Peek() == '"') {  // a field begins here: only its first byte opens quotes
      Get();
      while (true) {
        TakeRun(true);
        if (too_long()) return refuse_long();
        const int c = Get();
        if (c == kEnd) {
          EndField();
          if (stopped()) return false;
          error = "a quoted field is still open at the end of the file";
          return true;
        }
        if (c == '"') {
          if (Peek() != '"') break;
          Get();
        }
        Put(static_cast<char>(c));
      }
      const int after = Peek();
      if (after != delimiter_ && after != kEnd && !IsLineEnd(after)) {
        error = "text follows the closing quote of field " + field_number();
        skip_line();
        return !stopped();
      }
    }
    while (true) {
      TakeRun(false);
      if (too_long()) return refuse_long();
      const int c = Peek();
      if (c == kEnd || IsLineEnd(c) || c == delimiter_) break;
      if (c == '"') {
        error = "a quote inside unquoted field " + field_number() +
                " (quote the whole field and double the quote)";
        skip_line();
        return !stopped();
      }
      Put(static_cast<char>(Get()));
    }
    EndField();
    if (stopped()) return false;
    const int c = Get();
    if (c == delimiter_) continue;
    if (c == '\r' && Peek() == '\n') Get();
    return !stopped();
  }
}

bool CsvReader::Next(CsvRow& row, std::string& error) {
  const bool got = ReadRecord(error);
  row.line = record_line_;
  row.text = std::string_view(row_.data(), row_end_);
  row.fields.resize(spans_.size());
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    row.fields[i] = std::string_view(row_.data() + spans_[i].begin, spans_[i].end - spans_[i].begin);
  }
  return got;
}

bool CsvReader::Next(CsvRecord& record, std::string& error) {
  const bool got = ReadRecord(error);
  record.line = record_line_;
  record.fields.resize(spans_.size());
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    record.fields[i].assign(row_.data() + spans_[i].begin, spans_[i].end - spans_[i].begin);
  }
  return got;
}

}  // namespace tool
