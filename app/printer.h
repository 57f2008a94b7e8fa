// The printer the lists are printed on: a stream of text lines, each sent with a
// carriage return and a line feed, and an error state that a list tests as it goes.
//
// A list opens the printer when it starts and closes it when it ends. Anything that
// goes wrong (the device cannot be opened, a line cannot be written, the close fails)
// sets the error state; lines sent while it is set may be lost. ErrorSinceLastTest
// reports and clears it, so each test sees only what went wrong after the one before.
// Lines are code page 437 bytes; a line holds no line end of its own.
//
// FilePrinter is the program's printer. There is no printer device on this system, so
// the lists go to a file named PRN in the current directory (the club folder): each
// list is appended to it, the file being opened when the list starts and closed when it
// ends. To put the lists on paper, send the file to a real printer, for example
// `lp PRN` (or `iconv -f CP437 -t UTF-8 PRN | lp` for a printer that expects UTF-8),
// then remove or empty it.
//
// MemoryPrinter records the lines for tests and fails on demand.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr std::string_view kPrinterFile = "PRN";
inline constexpr std::string_view kPrinterLineEnd = "\r\n";

class Printer {
 public:
  virtual ~Printer() = default;
  // Starts a list.
  virtual void Open() = 0;
  // Sends one line; the printer ends it with CR LF.
  virtual void WriteLine(std::string_view line) = 0;
  // Ends the list; the printer is closed afterwards even when this fails.
  virtual void Close() = 0;
  // True when something went wrong since the last call; clears the error state.
  virtual bool ErrorSinceLastTest() = 0;
};

// Appends to a file (PRN in the current directory unless told otherwise). Each line
// is written through at once, so an error shows at the line that caused it.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path = std::string(kPrinterFile));
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  void Open() override;
  void WriteLine(std::string_view line) override;
  void Close() override;
  bool ErrorSinceLastTest() override;

 private:
  std::string path_;
  int fd_ = -1;
  bool error_ = false;
};

// Keeps every line written (without its line end) across lists. Writing while not
// open is an error, as on a device that was never opened.
class MemoryPrinter : public Printer {
 public:
  void Open() override;
  void WriteLine(std::string_view line) override;
  void Close() override;
  bool ErrorSinceLastTest() override;

  // The next Open fails; the lines of that list are lost.
  void FailOpen() { fail_open_ = true; }
  // The n-th line from now (1 = the next) fails, and every line after it until the
  // next Open, as on a printer that ran out of paper.
  void FailAtLine(int n) { fail_in_ = n; }
  // Fires after each line that was kept, with the number of lines kept so far; it may
  // add to a test's console script (to press a key in the middle of a list).
  void OnLine(std::function<void(int lines)> hook) { on_line_ = std::move(hook); }

  const std::vector<std::string>& lines() const { return lines_; }
  bool is_open() const { return open_; }
  int opens() const { return opens_; }
  int closes() const { return closes_; }

 private:
  std::vector<std::string> lines_;
  std::function<void(int)> on_line_;
  bool open_ = false;
  bool error_ = false;
  bool failing_ = false;
  bool fail_open_ = false;
  int fail_in_ = 0;
  int opens_ = 0;
  int closes_ = 0;
};

}  // namespace app
