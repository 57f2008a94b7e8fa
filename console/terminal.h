// The console on the real terminal, through ncurses (wide-character build).
//
// While a TerminalConsole lives it is the current console (console/console.h).
// Its constructor takes over the terminal: the locale's character type from the
// environment (C.UTF-8 for a UTF-8 locale the system lacks), raw mode without echo
// or flow control, keypad
// keys, a short Esc delay, keys with modifiers reported (xterm's modifyOtherKeys,
// so that Ctrl-Enter is told from Enter where the terminal can), colours when the
// terminal has them (video mode 3, else 7). Its destructor gives the terminal back
// as it found it, blank (and, on a terminal without an alternate screen, with the
// cursor at the top); so do exit(), std::terminate and the signals SIGTERM, SIGHUP
// and SIGINT (the handler only sets a flag; the console notices it at its next
// wait, restores the terminal and ends the program with 128 + the signal number,
// after calling the shutdown procedure when one is set).
//
// Only a UTF-8 locale gets UTF-8: under any other (LANG unset, C) the screen goes out
// in the locale's own characters and the terminal's line-drawing set (frames, shades,
// arrows), the rest as its nearest ASCII (text/plain_glyphs.h); typed UTF-8 is still
// understood there (console/plain_input.h).
//
// A terminal smaller than 80 x 25 shows a notice that gives its size, the size
// needed, and that Esc or q quits; the console waits until the terminal is large
// enough, and other keys typed meanwhile are dropped. Esc or q there ends the
// program with exit code 0 at its next wait for a key (not inside a pause or a
// poll for a key), after calling the shutdown procedure with 0. A resize redraws
// the whole screen. Only one TerminalConsole may exist at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/console.h"

namespace console {

struct TerminalOptions {
  int input_fd = 0;    // the terminal's input and output; tests use a pseudo-terminal
  int output_fd = 1;
  std::string term;    // terminal type; empty: $TERM
  bool handle_signals = true;
};

class TerminalConsole {
 public:
  TerminalConsole();
  explicit TerminalConsole(const TerminalOptions& options);
  ~TerminalConsole();
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  Console& console() { return *console_; }

  // Fired once, at the console's next wait after SIGTERM, SIGHUP or SIGINT (with
  // the signal's number) or after Esc or q on the size notice (with 0), before the
  // terminal is restored and the program ends; it may close files but must not wait
  // for input.
  static void SetShutdownProc(std::function<void(int signal)> proc);

 private:
  std::unique_ptr<Console> console_;
  Console* previous_;
};

}  // namespace console
