// The CSV reader against a model: the reader as it was before its scans were made fast,
// byte by byte, kept here unchanged in what it does. Random inputs (separators, quotes,
// doubled quotes, every line end, empty lines, byte order marks, records past the bound,
// no line end at all) arrive in random pieces and end in the end, a read error or a stop;
// both readers must give the same records, fields, lines, errors, counts and stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tool/csv.h"

namespace tool {
namespace {

// ---- The model ----

class ModelCsvReader {
 public:
  ModelCsvReader(ByteSource& source, CsvOptions options) : source_(&source), options_(options) {}

  // Works through the input one byte of lookahead at a time: Peek decides, Get or TakeRun takes. A
  // refused record still gives true, with error set and the input already moved past the bad line,
  // so the caller can simply call again. False comes from a stop, or from the end with no record
  // begun.
  bool Next(CsvRecord& record, std::string& error) {
    record.fields.clear();
    error.clear();
    // A stop is final: once stop_ is set, later calls give false without asking the source again.
    if (stop_.kind != CsvStop::kNone) return false;
    if (!started_) Start();
    while (IsLineEnd(Peek())) Get();
    // Peek gives kEnd for a read error and a stop signal as well as for the plain end. Fill has by
    // then set stop_ for the first two, so kEnd is written just when nothing else was.
    if (Peek() == kEnd) {
      if (stop_.kind == CsvStop::kNone) stop_ = {CsvStop::kEnd, 0, line_};
      return false;
    }
    record.line = line_;
    record.fields.emplace_back();
    // Taken after the empty lines are skipped, so these do not count towards the record's bound.
    const std::int64_t start = consumed_;
    // Counts input bytes, quotes and separators included, not field bytes. A record that has used
    // exactly 65536 is still accepted at this check; 65537 is refused.
    const auto too_long = [&] { return consumed_ - start > static_cast<std::int64_t>(kMaxRecordBytes); };
    const auto stopped = [this] { return stop_.kind == CsvStop::kReadError || stop_.kind == CsvStop::kSignal; };
    const auto refuse_long = [&] {
      record.fields.clear();
      const int first = record.line;
      // SkipToLineEnd also gives true when the input ends, so false here means the whole limit was
      // used up without a line end.
      if (!SkipToLineEnd(kMaxSkipBytes)) {
        error = "the record is longer than " + std::to_string(kMaxRecordBytes / 1024) +
                " KiB, and no line end follows within " + std::to_string(kMaxSkipBytes / 1024 / 1024) +
                " MiB: this is no CSV file of participants";
        // kNoLineEnd is not one of the kinds stopped() asks for, so this call still gives true and
        // the caller sees the error; the next call gives false.
        stop_ = {CsvStop::kNoLineEnd, 0, line_};
        return !stopped();
      }
      if (stopped()) return false;
      error = "the record is longer than " + std::to_string(kMaxRecordBytes / 1024) +
              " KiB (the longest row of participants is a few hundred bytes; a quote left open?)";
      if (line_ - 1 > first) error += "; lines " + std::to_string(first) + " to " + std::to_string(line_ - 1) + " skipped";
      return true;
    };
    // Appends to error, so the caller must set the fault's own text first.
    auto skip_line = [&] {
      if (!SkipToLineEnd(kMaxRecordBytes + kMaxSkipBytes)) {
        error += "; no line end follows within " + std::to_string(kMaxSkipBytes / 1024 / 1024) +
                 " MiB: this is no CSV file of participants";
        stop_ = {CsvStop::kNoLineEnd, 0, line_};
      }
    };
    // One pass per field. After a quoted part the unquoted loop below runs too, but finds a
    // separator, a line end or the end at once and takes nothing.
    while (true) {
      std::string& field = record.fields.back();
      if (Peek() == '"' && field.empty()) {
        Get();
        while (true) {
          // TakeRun stops at the end of the buffered bytes as well as at a quote or line end. The
          // Get after it refills the buffer, so a field split over several reads is joined here
          // piece by piece.
          TakeRun(field, true);
          if (too_long()) return refuse_long();
          const int c = Get();
          if (c == kEnd) {
            if (stopped()) return false;
            error = "a quoted field is still open at the end of the file";
            return true;
          }
          // A quote followed by another is data: the second is taken and c, still a quote, is
          // appended below, so "" adds one ". A quote followed by anything else closes the field.
          if (c == '"') {
            if (Peek() != '"') break;
            Get();
          }
          // Besides a doubled quote, c may be a line end inside the quotes or the first byte of a
          // new piece, whatever that byte is.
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
        // Reached when TakeRun ran out of buffer and Peek fetched more: the new piece's first byte
        // is ordinary data and goes in singly.
        field += static_cast<char>(Get());
      }
      // The plain end of the input completes a last record that has no line end, but a read error
      // or signal there drops the partial record.
      if (stopped()) return false;
      const int c = Get();
      if (c == delimiter_) {
        record.fields.emplace_back();
        continue;
      }
      if (c == '\r' && Peek() == '\n') Get();
      // Looking for the LF after a CR can itself meet a read error or signal. The record is then
      // withheld although its fields are complete; one ended by a bare LF needs no such look and
      // is given.
      return !stopped();
    }
  }

  const CsvStop& stop() const { return stop_; }
  char delimiter() const { return delimiter_ ? delimiter_ : ','; }
  std::int64_t bytes_read() const { return consumed_; }
  bool had_bom() const { return had_bom_; }

 private:
  static constexpr int kEnd = -1;
  static constexpr std::size_t kChunk = 64 * 1024;
  static bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

  // Moves the unread bytes to the front and adds new ones behind them, so positions in the buffer
  // do not survive a call. A read of no bytes sets at_end_, after which the source is not read
  // again.
  bool Fill() {
    if (at_end_) return false;
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    // Unread bytes remain only while FindDelimiter looks ahead, and it stops asking at 65536 of
    // them, so the buffer stays below 128 KiB.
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
  int Peek() {
    if (begin_ == end_ && !Fill()) return kEnd;
    // The cast keeps bytes in 0 to 255, so a 0xFF byte cannot be taken for kEnd (-1).
    return static_cast<unsigned char>(buffer_[begin_]);
  }
  int Get() {
    const int c = Peek();
    if (c == kEnd) return kEnd;
    ++begin_;
    ++consumed_;
    // In CRLF the CR leaves the counting to the LF, so "a\r\nb" moves line_ from 1 to 2 once,
    // while a lone CR counts itself. The Peek may refill and shift the buffer; c is already a
    // copy.
    if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
    return c;
  }
  // Needs no line counting, since it stops before any line end. consumed_ must move with begin_
  // because Get is bypassed.
  void TakeRun(std::string& field, bool quoted) {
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
  // Only looks ahead: begin_ and consumed_ are not advanced, so the header line is read again as
  // the first record.
  void FindDelimiter() {
    delimiter_ = options_.delimiter;
    if (delimiter_ != 0) return;
    auto line_end = [this](std::size_t& at) {
      // Each scan starts afresh at begin_, with the quote state reset, because Fill may have moved
      // the bytes. A doubled quote flips the state twice and so leaves it as it was.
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
      // Strictly greater, so a tie keeps the earlier candidate: "a,b;c" stays with the comma,
      // while "a;b;c,d" counts 1 comma and 2 semicolons and takes the semicolon.
      if (counts[k] > best) best = counts[k], delimiter_ = kCandidates[k];
    }
  }
  void Start() {
    started_ = true;
    if (Peek() == 0xEF && end_ - begin_ >= 3 && std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) {
      had_bom_ = true;
      if (options_.skip_bom) {
        // The mark holds no line end, so it can bypass Get; consumed_ still counts its three
        // bytes, as bytes_read reports input bytes.
        begin_ += 3;
        consumed_ += 3;
      }
    }
    FindDelimiter();
  }
  // True also when the input ends first, for whatever reason; callers ask stopped() to tell. False
  // means that limit bytes were taken without a line end.
  bool SkipToLineEnd(std::size_t limit) {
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
};

// ---- Inputs ----

// Gives its text in pieces of the sizes a seed draws (as a pipe does), then the end, a
// read error or a stop.
class PieceSource : public ByteSource {
 public:
  enum class Ending { kEnd, kError, kStop };
  // largest must be at least 1, since Read divides by it.
  PieceSource(std::string text, std::uint32_t seed, std::size_t largest, Ending ending)
      : text_(std::move(text)), random_(seed), largest_(largest), ending_(ending) {}
  ReadResult Read(char* buffer, std::size_t size) override {
    ReadResult r;
    if (at_ == text_.size()) {
      if (ending_ == Ending::kError) r.error = EIO;
      if (ending_ == Ending::kStop) r.stopped = true;
      return r;
    }
    // Drawn before it is cut to size, so two sources with the same seed draw the same number at
    // the same call.
    const std::size_t piece = 1 + random_() % largest_;
    r.count = std::min({size, piece, text_.size() - at_});
    std::memcpy(buffer, text_.data() + at_, r.count);
    at_ += r.count;
    return r;
  }

 private:
  std::string text_;
  std::mt19937 random_;
  std::size_t largest_;
  Ending ending_;
  std::size_t at_ = 0;
};

std::string RandomText(std::mt19937& random, bool long_records) {
  // The comma stands here three times, so it is drawn three times as often as ";" or a tab. The
  // last two entries are halves of one UTF-8 character, which gives malformed text as well.
  static const std::array<std::string, 18> kPieces = {
      "a", "bc", "Zo\xC3\xAB", " ", ",", ",", ";", "\t", "\"", "\"\"", "\r", "\n", "\r\n", "\n\n", "xyz", ",",
      "\xC3", "\xA9"};
  std::string text;
  if (random() % 8 == 0) text = "\xEF\xBB\xBF";
  const std::size_t pieces = random() % 200;
  for (std::size_t i = 0; i < pieces; ++i) {
    text += kPieces[random() % kPieces.size()];
    if (long_records && random() % 60 == 0) {
      // A run past the record bound, with or without line ends in it.
      const std::size_t length = kMaxRecordBytes - 2000 + random() % 4000 + (random() % 4 == 0 ? kMaxSkipBytes : 0);
      // The length lies between 63536 and 67535, on both sides of the bound, with 1 MiB more in
      // about a quarter of the cases to pass the skip limit too. Outside quotes the line ends are
      // merely empty lines; inside an open quote they make one huge field.
      text += std::string(length, random() % 2 ? 'x' : '\n');
    }
  }
  return text;
}

struct Step {
  bool got;
  std::vector<std::string> fields;
  int line;
  std::string error;
  std::int64_t bytes_read;
  bool operator==(const Step&) const = default;
};

template <typename Reader>
std::vector<Step> ReadAll(Reader& reader) {
  std::vector<Step> steps;
  CsvRecord record;
  std::string error;
  for (;;) {
    const bool got = reader.Next(record, error);
    // After a false the record may hold leftovers of an unfinished one, so fields and line are
    // blanked; the error text and byte count are still compared.
    steps.push_back({got, got ? record.fields : std::vector<std::string>{}, got ? record.line : 0, error,
                     reader.bytes_read()});
    if (!got) return steps;
  }
}

void ExpectSameAsModel(const std::string& text, std::uint32_t seed, std::size_t largest, PieceSource::Ending ending,
                       CsvOptions options) {
  // Each reader needs a source of its own, as reading uses it up; the equal seed makes both inputs
  // arrive alike.
  PieceSource model_source(text, seed, largest, ending), source(text, seed, largest, ending);
  ModelCsvReader model(model_source, options);
  CsvReader reader(source, options);
  const std::vector<Step> expected = ReadAll(model);
  const std::vector<Step> got = ReadAll(reader);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "record " << i;
  EXPECT_EQ(reader.stop().kind, model.stop().kind);
  EXPECT_EQ(reader.stop().line, model.stop().line);
  EXPECT_EQ(reader.stop().error, model.stop().error);
  EXPECT_EQ(reader.delimiter(), model.delimiter());
  EXPECT_EQ(reader.had_bom(), model.had_bom());
}

TEST(CsvReaderModel, GivesTheModelsRecordsErrorsAndStopsForRandomInputInRandomPieces) {
  std::mt19937 random(13);
  for (int run = 0; run < 3000; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string text = RandomText(random, false);
    const auto ending = static_cast<PieceSource::Ending>(random() % 3);
    // Pieces of at most 40 bytes split CRLF pairs, doubled quotes and fields between reads; the
    // large setting mostly delivers the text in few reads.
    const std::size_t largest = random() % 2 ? 1 + random() % 40 : 64 * 1024;
    const char delimiters[] = {0, ',', ';', '\t'};
    ExpectSameAsModel(text, static_cast<std::uint32_t>(random()), largest, ending, CsvOptions{delimiters[random() % 4], random() % 2 == 0});
  }
}

TEST(CsvReaderModel, GivesTheModelsRefusalsOfRecordsPastTheBound) {
  std::mt19937 random(17);
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string text = RandomText(random, true);
    const auto ending = static_cast<PieceSource::Ending>(random() % 3);
    ExpectSameAsModel(text, static_cast<std::uint32_t>(random()), random() % 2 ? 1 + random() % 5000 : 64 * 1024, ending, CsvOptions{});
  }
}

// Views and copies give the same fields, and the text of a row holds them all, apart by
// a byte below 0x80: its UTF-8 check is every field's.
TEST(CsvReader, GivesTheSameFieldsAsViewsAndAsCopiesWithinTheRowsText) {
  std::mt19937 random(19);
  for (int run = 0; run < 500; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string text = RandomText(random, false);
    std::istringstream copies_in(text), views_in(text);
    CsvReader copies(copies_in), views(views_in);
    CsvRecord record;
    CsvRow row;
    std::string error_copy, error_view;
    for (;;) {
      const bool got = copies.Next(record, error_copy);
      // Both readers advance in step. The views in row last until the next call on the same
      // reader, so all checks on them are made within this pass.
      ASSERT_EQ(views.Next(row, error_view), got);
      if (!got) break;
      EXPECT_EQ(error_view, error_copy);
      EXPECT_EQ(row.line, record.line);
      ASSERT_EQ(std::vector<std::string>(row.fields.begin(), row.fields.end()), record.fields);
      const char* after_last = row.text.data();
      for (std::size_t i = 0; i < row.fields.size(); ++i) {
        const std::string_view f = row.fields[i];
        ASSERT_TRUE(f.empty() || (f.data() >= row.text.data() && f.data() + f.size() <= row.text.data() + row.text.size()))
            << "field " << i;
        if (i > 0) {
          // Strictly less, so at least one byte lies between neighbours even when a field is
          // empty; that also makes the byte at f.data()[-1] readable.
          ASSERT_LT(after_last, f.data()) << "field " << i << " touches the one before it";
          ASSERT_LT(static_cast<unsigned char>(f.data()[-1]), 0x80) << "field " << i;
        }
        after_last = f.data() + f.size();
        // The last field may end where the text ends, so the byte after it is not looked at.
        if (i + 1 < row.fields.size()) {
          ASSERT_LT(static_cast<unsigned char>(*after_last), 0x80) << "field " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tool
