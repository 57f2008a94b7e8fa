// The progress line of archery-tool's long commands (import, remove, export, rebuild):
// one line on the terminal, redrawn in place with a carriage return,
//
//   import big.csv: 41200 rows, 37%, 20600 rows/s
//
// rows done, the percent of the whole work when its size is known (bytes of the file,
// records of the fileblock), and the rate once the work has run for half a second.
//
// A line that is not shown (the error stream is not a terminal, or -q) costs one test per
// call and writes nothing. Messages written meanwhile go through messages(): the first
// byte of a message wipes the line, so a message never lands in the middle of it; the
// next Update draws it again below the message.
//
// Use: one ProgressLine per command run, Update as often as convenient (it redraws at
// most ten times a second), Finish when the work ends (it draws the last state and ends
// the line). The stream must outlive the line. Not thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace tool {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // label: what is at work ("import big.csv"); shown: draw at all.
  ProgressLine(std::ostream& err, bool shown, std::string label, Clock clock = {});
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The size of the whole work in the units of Update's `done`; 0 (the default): unknown,
  // no percent is shown.
  void SetTotal(std::int64_t total);
  // A word before the counts that says which stage is at work ("index 3 of 5"); empty: none.
  void SetStage(std::string stage);
  // rows: rows (records) handled so far; done: how much of the total that is.
  void Update(std::int64_t rows, std::int64_t done);
  // Draws the last state and ends the line with a line feed (when anything was drawn).
  void Finish();

  // The stream for messages while the line may be on the screen: err, with the line
  // wiped before the first byte of each message.
  std::ostream& messages() { return *messages_; }

  bool shown() const { return shown_; }
  // The text the line shows now (without the carriage return), for tests.
  std::string Text() const;

 private:
  class WipingBuffer;
  void Draw();
  void Wipe();

  std::ostream& err_;
  bool shown_;
  std::string label_;
  Clock clock_;
  std::string stage_;
  std::int64_t total_ = 0;
  std::int64_t rows_ = 0;
  std::int64_t done_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
  bool drawn_once_ = false;
  std::size_t on_screen_ = 0;  // characters of the line now on the terminal (0: none)
  bool finished_ = false;
  std::unique_ptr<WipingBuffer> buffer_;
  std::unique_ptr<std::ostream> messages_;
};

}  // namespace tool
