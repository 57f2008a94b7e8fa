#include "tool/progress_line.h"

#include <cstdio>

namespace tool {
namespace {

constexpr auto kEvery = std::chrono::milliseconds(100);

}  // namespace

ProgressLine::ProgressLine(std::ostream& err, bool on_terminal, std::string_view command,
                           std::uint64_t total_bytes)
    : err_(err),
      on_terminal_(on_terminal),
      command_(command),
      total_bytes_(total_bytes),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

std::string ProgressLine::Text(std::string_view command, int rows, double seconds, std::uint64_t bytes,
                               std::uint64_t total_bytes) {
  std::string text = std::string(command) + ": " + std::to_string(rows) + " rows";
  if (seconds > 0) text += ", " + std::to_string(static_cast<long long>(rows / seconds + 0.5)) + " rows/s";
  if (total_bytes > 0) {
    const std::uint64_t percent = bytes >= total_bytes ? 100 : bytes * 100 / total_bytes;
    text += ", " + std::to_string(percent) + "%";
  }
  return text;
}

void ProgressLine::Finish(int rows, std::uint64_t bytes) {
  if (on_terminal_) {
    last_ = std::chrono::steady_clock::now() - kEvery;
    Show(rows, bytes);
  }
  End();
}

void ProgressLine::Show(int rows, std::uint64_t bytes) {
  if (!on_terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < kEvery) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Blanks after the text wipe what a longer line before it left.
  err_ << "\r" << Text(command_, rows, seconds, bytes, total_bytes_) << "   " << std::flush;
  shown_ = true;
}

int ProgressLine::MessageBuffer::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  line_.End();
  return line_.err_.rdbuf()->sputc(static_cast<char>(c));
}

std::streamsize ProgressLine::MessageBuffer::xsputn(const char* s, std::streamsize n) {
  if (n > 0) line_.End();
  return line_.err_.rdbuf()->sputn(s, n);
}

int ProgressLine::MessageBuffer::sync() { return line_.err_.rdbuf()->pubsync(); }

void ProgressLine::End() {
  if (!shown_) return;
  err_ << "\n" << std::flush;
  shown_ = false;
}

}  // namespace tool
