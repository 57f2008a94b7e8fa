// The progress line of a long command on a terminal: the rows done, the rows per
// second and how far into its input file it is, rewritten in place ("\r") at most ten
// times a second and ended by a line end. Off the terminal it writes nothing. Messages
// written through messages() (the same stream) end the line first, so that each starts
// on a line of its own and the next Show starts a new progress line below it.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace tool {

class ProgressLine {
 public:
  // total_bytes: the size of the input, 0 when unknown (no percentage then).
  ProgressLine(std::ostream& err, bool on_terminal, std::string_view command, std::uint64_t total_bytes);
  ~ProgressLine() { End(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // rows done so far, bytes of the input read so far.
  void Show(int rows, std::uint64_t bytes);
  // Ends the line (once something was shown), so that messages start on a line of their own.
  void End();
  // The line as the command ends (shown however soon that is), then its end.
  void Finish(int rows, std::uint64_t bytes);
  // err, ending the line before the first character of a message.
  std::ostream& messages() { return messages_; }

  // "import: 1200 rows, 850 rows/s, 45%".
  static std::string Text(std::string_view command, int rows, double seconds, std::uint64_t bytes,
                          std::uint64_t total_bytes);

 private:
  // Passes everything on to err, ending the progress line before it.
  class MessageBuffer : public std::streambuf {
   public:
    explicit MessageBuffer(ProgressLine& line) : line_(line) {}

   protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    ProgressLine& line_;
  };

  std::ostream& err_;
  bool on_terminal_;
  std::string command_;
  std::uint64_t total_bytes_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
  bool shown_ = false;
  MessageBuffer buffer_{*this};
  std::ostream messages_{&buffer_};
};

}  // namespace tool
