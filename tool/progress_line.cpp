#include "tool/progress_line.h"

#include <streambuf>

namespace tool {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
// A rate over less time than this says more about the clock than about the work.
constexpr auto kRateAfter = std::chrono::milliseconds(500);

}  // namespace

// Passes every byte on to the error stream's buffer, wiping the progress line first.
class ProgressLine::WipingBuffer : public std::streambuf {
 public:
  WipingBuffer(ProgressLine& line, std::streambuf* target) : line_(line), target_(target) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line_.Wipe();
    return target_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n > 0) line_.Wipe();
    return target_->sputn(s, n);
  }
  int sync() override { return target_->pubsync(); }

 private:
  ProgressLine& line_;
  std::streambuf* target_;
};

ProgressLine::ProgressLine(std::ostream& err, bool shown, std::string label, Clock clock)
    : err_(err), shown_(shown), label_(std::move(label)), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
  start_ = clock_();
  buffer_ = std::make_unique<WipingBuffer>(*this, err_.rdbuf());
  messages_ = std::make_unique<std::ostream>(buffer_.get());
}

ProgressLine::~ProgressLine() {
  // A command that returns early (a failure) must not leave its cursor mid-line.
  if (on_screen_ > 0 && !finished_) {
    Wipe();
    err_.flush();
  }
}

void ProgressLine::SetTotal(std::int64_t total) { total_ = total < 0 ? 0 : total; }

void ProgressLine::SetStage(std::string stage) { stage_ = std::move(stage); }

void ProgressLine::Update(std::int64_t rows, std::int64_t done) {
  rows_ = rows;
  done_ = done;
  if (!shown_ || finished_) return;
  const auto now = clock_();
  if (drawn_once_ && now - last_draw_ < kRedrawEvery) return;
  last_draw_ = now;
  drawn_once_ = true;
  Draw();
}

void ProgressLine::Finish() {
  if (!shown_ || finished_) return;
  Draw();
  err_ << "\n" << std::flush;
  on_screen_ = 0;
  finished_ = true;
}

std::string ProgressLine::Text() const {
  std::string text = label_;
  if (!stage_.empty()) text += " (" + stage_ + ")";
  text += ": " + std::to_string(rows_) + (rows_ == 1 ? " row" : " rows");
  if (total_ > 0) {
    const std::int64_t done = done_ < 0 ? 0 : done_ > total_ ? total_ : done_;
    // Percent without overflow for any 64-bit total.
    const std::int64_t percent = total_ > 1'000'000 ? done / (total_ / 100) : done * 100 / total_;
    text += ", " + std::to_string(percent > 100 ? 100 : percent) + "%";
  }
  const auto elapsed = clock_() - start_;
  if (elapsed >= kRateAfter) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    text += ", " + std::to_string(static_cast<std::int64_t>(static_cast<double>(rows_) / seconds)) + " rows/s";
  }
  return text;
}

void ProgressLine::Draw() {
  const std::string text = Text();
  err_ << "\r" << text;
  // Blanks over what a longer earlier line left.
  if (text.size() < on_screen_) err_ << std::string(on_screen_ - text.size(), ' ') << "\r" << text;
  err_ << std::flush;
  on_screen_ = text.size();
}

void ProgressLine::Wipe() {
  if (on_screen_ == 0) return;
  err_ << "\r" << std::string(on_screen_, ' ') << "\r";
  on_screen_ = 0;  // the next redraw puts it back below the message
}

}  // namespace tool
