// The ncurses device behind TerminalConsole: renders the screen model, reads
// keys and mouse events, and gives the terminal back on every way out.
//
// Invariants:
// (1) sent_ holds what the terminal shows of the model; a cell is sent only when
//     the model's cell differs from it, except after a resize or a notice, when
//     every cell is sent again (full_redraw_).
// (2) At most one device is live (live_device); RestoreTerminal() ends ncurses
//     on it once, whichever of the destructor, exit(), std::terminate or a
//     termination signal comes first.
// (3) The signal handlers only store the signal number; Pump acts on it.
// (4) While the device lives, the terminal reports modified keys (xterm's
//     modifyOtherKeys, which tmux passes on as CSI-u); Restore turns that off again
//     and leaves the terminal blank, the cursor at the top on terminals without an
//     alternate screen, so that nothing of the program is left for the shell to
//     write over.
#include "console/terminal.h"

#include <ncursesw/curses.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

#include "text/cp437.h"
#include "text/plain_glyphs.h"
#include "console/key_decoder.h"
#include "console/plain_input.h"

namespace console {
namespace {

volatile std::sig_atomic_t pending_signal = 0;

extern "C" void NoteSignal(int signal) { pending_signal = signal; }

constexpr std::array<int, 3> kHandledSignals = {SIGTERM, SIGHUP, SIGINT};

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to the
// terminal's (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<short, 8> kPcToTerminal = {0, 4, 2, 6, 1, 5, 3, 7};

// How long the rest of an escape sequence may take to come after its start.
constexpr int kEscapeDelayMs = 25;

// Asking an xterm-like terminal to report the pointer's moves while a button is held,
// and no longer.
constexpr const char* kMotionReportsOn = "\033[?1002h";
constexpr const char* kMotionReportsOff = "\033[?1002l";

// Asking the terminal to report keys with modifiers (Ctrl-Enter apart from Enter),
// and the default again.
constexpr const char* kModifiedKeysOn = "\033[>4;2m";
constexpr const char* kModifiedKeysOff = "\033[>4m";

std::function<void(int)>& ShutdownProc() {
  static std::function<void(int)> proc;
  return proc;
}

// A terminfo string without its padding marks ($<50>, $<5*/>): the terminals of
// today need no delays, and the marks must not reach the screen as text.
std::string WithoutPadding(const char* text) {
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// Stands for a blank that a line is not broken at ("80 x 25" stays whole).
constexpr char kFixedBlank = '\x1F';

std::string Size(int columns, int rows) {
  return std::to_string(columns) + kFixedBlank + 'x' + kFixedBlank + std::to_string(rows);
}

// The words of text in lines of at most width characters (a longer word is cut).
std::vector<std::string> WrapWords(const std::string& text, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at).substr(0, w);
    at = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > w) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  for (std::string& l : lines) std::replace(l.begin(), l.end(), kFixedBlank, ' ');
  return lines;
}

// Whether the locale of the character type says UTF-8, after taking it from the
// environment. A UTF-8 locale that this system lacks (LANG=en_GB.UTF-8 where only
// C.UTF-8 is installed) still says that the terminal is UTF-8: C.UTF-8 stands in.
bool TakeLocale() {
  const bool set = std::setlocale(LC_CTYPE, "") != nullptr;
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
  if (set) return false;
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != 0) {
      name = value;
      break;
    }
  }
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.find("utf-8") == std::string::npos && name.find("utf8") == std::string::npos) return false;
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

class TerminalDevice;
TerminalDevice* live_device = nullptr;
std::terminate_handler previous_terminate = nullptr;

void RestoreTerminal();
// Calls the shutdown procedure (with the signal, 0 when the operator quit from the
// size notice), gives the terminal back and ends the program with status.
[[noreturn]] void EndProgram(int signal, int status);

class TerminalDevice : public ConsoleDevice {
 public:
  explicit TerminalDevice(const TerminalOptions& options);
  ~TerminalDevice() override;

  void Show(const Screen& screen) override;
  void Pump(int timeout_ms, PumpFor why, std::deque<InputEvent>& events) override;
  std::int64_t NowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void Tone(int) override { beep(); }
  void ToneOff() override {}
  bool MousePresent() const override { return mouse_present_; }
  void SetMouseEvents(bool on) override;
  int VideoMode() const override { return colour_ ? 3 : 7; }

  // Ends ncurses and puts the terminal back as it was; once.
  void Restore();

 private:
  void Render(bool full);
  void ShowSizeNotice();
  void CheckSize();
  void TakeInput(std::deque<InputEvent>& events);
  void Deliver(std::vector<DecodedKey>& keys, std::deque<InputEvent>& events);
  void TakeMouse(std::deque<InputEvent>& events);
  void SetCursor(const Screen& screen);
  void WriteCapability(const char* cap, int param);
  void WriteSequence(const char* text);
  cchar_t CellGlyph(Cell cell) const;
  short Pair(int fg, int bg) const;
  void ChooseGlyphs();
  void TakePlainBytes(std::uint8_t byte, std::vector<DecodedKey>& keys);

  int input_fd_;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* term_ = nullptr;
  bool restored_ = false;
  bool handle_signals_;
  std::array<struct sigaction, kHandledSignals.size()> old_actions_{};

  KeyDecoder decoder_;
  bool colour_ = false;
  int fg_colours_ = 8;  // 16 when bright foregrounds are colours of their own
  bool pair_zero_trick_ = false;
  bool mouse_present_ = false;
  bool xterm_mouse_ = false;     // its reports are xterm's (X10 or SGR)
  bool motion_reports_ = false;  // asked for: to be turned off at the end
  // What each code page 437 byte is sent as: a character, with A_ALTCHARSET for one
  // of the terminal's line-drawing set.
  struct Glyph {
    wchar_t ch = L' ';
    attr_t attrs = A_NORMAL;
  };
  std::array<Glyph, 256> glyphs_{};
  bool utf8_ = true;        // the locale is UTF-8: characters go out and come in as UTF-8
  PlainInput plain_input_;  // otherwise the bytes typed

  const Screen* model_ = nullptr;
  std::array<Cell, kScreenColumns * kScreenRows> sent_{};
  bool full_redraw_ = true;
  bool too_small_ = false;
  bool quit_asked_ = false;  // Esc or q on the size notice: end at the next wait for a key
  std::uint64_t shown_generation_ = ~std::uint64_t{0};
  int cursor_visibility_ = -1;
  int cursor_style_ = -1;
};

TerminalDevice::TerminalDevice(const TerminalOptions& options)
    : input_fd_(options.input_fd), handle_signals_(options.handle_signals) {
  // Only the character type: numbers stay formatted the C way whatever the
  // environment says. A terminal is sent UTF-8 only when its locale says UTF-8; with
  // any other the terminal's character set is its own (or unknown, under C), and
  // everything is drawn in it and its line-drawing set (ChooseGlyphs).
  utf8_ = TakeLocale();

  in_ = fdopen(dup(options.input_fd), "r");
  out_ = fdopen(dup(options.output_fd), "w");
  const char* type = options.term.empty() ? nullptr : options.term.c_str();
  if (in_ != nullptr && out_ != nullptr) term_ = newterm(type, out_, in_);
  if (term_ == nullptr) {
    std::fprintf(stderr, "console: cannot use the terminal (TERM=%s)\n",
                 type != nullptr ? type : (std::getenv("TERM") ? std::getenv("TERM") : ""));
    std::exit(1);
  }
  set_term(term_);
  live_device = this;

  raw();  // Ctrl-C, Ctrl-Q, Ctrl-S and Ctrl-Z arrive as characters
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  decoder_.Learn();
  WriteSequence(kModifiedKeysOn);

  if (has_colors() && start_color() == OK && COLORS >= 8) {
    colour_ = true;
    fg_colours_ = COLORS >= 16 && COLOR_PAIRS > 8 * 16 ? 16 : 8;
    pair_zero_trick_ = COLOR_PAIRS <= 8 * fg_colours_;
    if (pair_zero_trick_) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < fg_colours_; ++fg) {
        const short pair = Pair(fg, bg);
        if (pair != 0) init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
      }
    }
  }
  const char* kmous = tigetstr("kmous");
  mouse_present_ = kmous != nullptr && kmous != reinterpret_cast<const char*>(-1) && kmous[0] != 0;
  xterm_mouse_ = mouse_present_ && (std::strcmp(kmous, "\033[M") == 0 || std::strcmp(kmous, "\033[<") == 0);

  ChooseGlyphs();

  if (handle_signals_) {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait is cut short and sees the flag
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
      sigaction(kHandledSignals[i], &action, &old_actions_[i]);
    }
  }
  static bool hooks_installed = false;
  if (!hooks_installed) {
    hooks_installed = true;
    std::atexit(RestoreTerminal);
    previous_terminate = std::set_terminate([] {
      RestoreTerminal();
      if (previous_terminate != nullptr) previous_terminate();
      std::abort();
    });
  }
  CheckSize();
}

TerminalDevice::~TerminalDevice() {
  Restore();
  if (handle_signals_) {
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
      sigaction(kHandledSignals[i], &old_actions_[i], nullptr);
    }
  }
  if (term_ != nullptr) delscreen(term_);
  if (in_ != nullptr) std::fclose(in_);
  if (out_ != nullptr) std::fclose(out_);
  if (live_device == this) live_device = nullptr;
}

void TerminalDevice::Restore() {
  if (restored_ || term_ == nullptr) return;
  restored_ = true;
  set_term(term_);
  if (mouse_present_) mousemask(0, nullptr);
  if (motion_reports_) WriteSequence(kMotionReportsOff);
  WriteSequence(kModifiedKeysOff);
  // Blank, whether or not the terminal has an alternate screen to leave.
  erase();
  refresh();
  WriteCapability("Se", -1);  // the terminal's own cursor style again
  curs_set(1);
  endwin();
  // endwin leaves the cursor on the last row; where the screen stays the shell's own,
  // the shell starts again at the top of the blank screen.
  const char* alternate = tigetstr("smcup");
  if (alternate == nullptr || alternate == reinterpret_cast<const char*>(-1) || alternate[0] == 0) {
    WriteCapability("clear", -1);
  }
  std::fflush(out_);
}

void TerminalDevice::WriteCapability(const char* cap, int param) {
  const char* s = tigetstr(cap);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  const char* text = param < 0 ? s : tiparm(s, param);
  if (text == nullptr) return;
  WriteSequence(WithoutPadding(text).c_str());
}

void TerminalDevice::WriteSequence(const char* text) {
  std::fflush(out_);
  std::fputs(text, out_);
  std::fflush(out_);
}

void TerminalDevice::ChooseGlyphs() {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const auto u = static_cast<wchar_t>(text::ScreenCharToUnicode(byte));
    Glyph& glyph = glyphs_[static_cast<std::size_t>(b)];
    // Characters the terminal would show wider or narrower than one cell are
    // replaced, so that a row never shifts.
    if (utf8_) {
      glyph = {wcwidth(u) == 1 ? u : L'?', A_NORMAL};
      continue;
    }
    // The locale's own character where it has one of one byte (an 8-bit locale's
    // accented letters; none above ASCII under C), then the terminal's line-drawing
    // character, then the nearest ASCII.
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    if (u < 0x7F || (std::wcrtomb(bytes, u, &state) == 1 && wcwidth(u) == 1)) {
      glyph = {u, A_NORMAL};
      continue;
    }
    const text::PlainGlyph plain = text::ScreenCharToPlain(byte);
    const chtype line = plain.line_drawing != 0 ? NCURSES_ACS(plain.line_drawing) : 0;
    if ((line & A_ALTCHARSET) != 0) {
      glyph = {static_cast<wchar_t>(line & A_CHARTEXT), A_ALTCHARSET};
    } else {
      glyph = {static_cast<wchar_t>(plain.ascii), A_NORMAL};
    }
  }
}

short TerminalDevice::Pair(int fg, int bg) const {
  if (pair_zero_trick_) return static_cast<short>(bg * fg_colours_ + (fg ^ 7));  // 7 on 0 is pair 0
  return static_cast<short>(1 + bg * fg_colours_ + fg);
}

cchar_t TerminalDevice::CellGlyph(Cell cell) const {
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  const Glyph& shown = glyphs_[cell.ch];
  attr_t attrs = ((cell.attr & 0x80) ? A_BLINK : A_NORMAL) | shown.attrs;
  short pair = 0;
  wchar_t text[2] = {shown.ch, L'\0'};
  if (colour_) {
    int colour = kPcToTerminal[fg & 7];
    if (fg & 8) {
      if (fg_colours_ == 16) colour += 8;
      else attrs |= A_BOLD;
    }
    pair = Pair(colour, kPcToTerminal[bg]);
  } else if ((fg & 7) == 0 && bg == 0) {
    text[0] = L' ';  // black on black: invisible
    attrs &= ~A_ALTCHARSET;
  } else {
    // Monochrome: a light background is reverse video, blue ink is underlined,
    // the bright bit is bold.
    if (bg != 0) attrs |= A_REVERSE;
    if (bg == 0 && (fg & 7) == 1) attrs |= A_UNDERLINE;
    if (fg & 8) attrs |= A_BOLD;
  }
  cchar_t glyph;
  setcchar(&glyph, text, attrs, pair, nullptr);
  return glyph;
}

void TerminalDevice::CheckSize() {
  int rows = 0;
  int columns = 0;
  getmaxyx(stdscr, rows, columns);
  const bool small = rows < kScreenRows || columns < kScreenColumns;
  if (small) {
    too_small_ = true;
    ShowSizeNotice();
    return;
  }
  full_redraw_ = true;
  too_small_ = false;
  quit_asked_ = false;  // the window was made larger instead
  clearok(curscr, TRUE);
  if (model_ != nullptr) Render(true);
}

void TerminalDevice::ShowSizeNotice() {
  int rows = 0;
  int columns = 0;
  getmaxyx(stdscr, rows, columns);
  std::vector<std::string> lines =
      WrapWords("The terminal is " + Size(columns, rows) + "; this program needs at least " +
                    Size(kScreenColumns, kScreenRows) + ".",
                columns);
  lines.emplace_back();
  const std::string way_out = "Make the window larger, or press Esc or q to quit.";
  for (std::string& line : WrapWords(way_out, columns)) lines.push_back(std::move(line));
  erase();
  attrset(A_NORMAL);
  const int top = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < rows; ++i) {
    const std::string text = lines[i].substr(0, static_cast<std::size_t>(std::max(columns, 0)));
    mvaddstr(top + static_cast<int>(i), std::max(0, (columns - static_cast<int>(text.size())) / 2),
             text.c_str());
  }
  curs_set(0);
  cursor_visibility_ = 0;
  refresh();
  full_redraw_ = true;
}

void TerminalDevice::Show(const Screen& screen) {
  model_ = &screen;
  if (too_small_) return;
  if (!full_redraw_ && screen.Generation() == shown_generation_) return;
  Render(full_redraw_);
}

void TerminalDevice::Render(bool full) {
  const Screen& screen = *model_;
  if (full) erase();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = screen.At(row, column);
      Cell& sent = sent_[(row - 1) * kScreenColumns + (column - 1)];
      if (!full && cell == sent) continue;
      const cchar_t glyph = CellGlyph(cell);
      mvadd_wch(row - 1, column - 1, &glyph);  // ERR in the last cell only means "no room to advance"
      sent = cell;
    }
  }
  full_redraw_ = false;
  shown_generation_ = screen.Generation();
  SetCursor(screen);
}

void TerminalDevice::SetCursor(const Screen& screen) {
  // Cursor classes by the height of the shape: underline, half block, full block.
  int visibility = 0;
  int style = cursor_style_;
  if (screen.CursorVisible()) {
    const int start = (screen.CursorShape() >> 8) & 0x1F;
    const int end = screen.CursorShape() & 0x1F;
    const int height = end >= start ? end - start + 1 : 8;
    visibility = height >= 3 ? 2 : 1;
    style = height >= 8 ? 1 : height >= 3 ? 2 : 4;  // blinking block, block, underline
    move(screen.CursorRow() - 1, screen.CursorColumn() - 1);
  }
  if (visibility != cursor_visibility_) {
    curs_set(visibility);
    cursor_visibility_ = visibility;
  }
  refresh();
  if (visibility != 0 && style != cursor_style_) {
    WriteCapability("Ss", style);
    cursor_style_ = style;
  }
}

void TerminalDevice::SetMouseEvents(bool on) {
  if (!mouse_present_) return;
  constexpr mmask_t kButtons =
      BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED |
      BUTTON1_TRIPLE_CLICKED | BUTTON2_PRESSED | BUTTON2_RELEASED | BUTTON2_CLICKED |
      BUTTON2_DOUBLE_CLICKED | BUTTON2_TRIPLE_CLICKED | BUTTON3_PRESSED | BUTTON3_RELEASED |
      BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED |
      BUTTON4_PRESSED | BUTTON5_PRESSED | REPORT_MOUSE_POSITION;  // the wheel, moves
  mousemask(on ? kButtons : 0, nullptr);
  mouseinterval(0);
  // ncurses asks for presses and releases only; the moves while a button is held
  // (xterm's button-event tracking, which tmux and most terminals know) are asked for
  // here, so that a thumb can be dragged. They come in the reports' own format.
  if (xterm_mouse_) WriteSequence(on ? kMotionReportsOn : kMotionReportsOff);
  motion_reports_ = on && xterm_mouse_;
}

void TerminalDevice::TakeMouse(std::deque<InputEvent>& events) {
  MEVENT ev;
  while (getmouse(&ev) == OK) {
    struct Button {
      std::uint8_t bit;
      mmask_t pressed, released, clicked;
    };
    const Button buttons[] = {
        {kButtonLeft, BUTTON1_PRESSED, BUTTON1_RELEASED,
         BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED},
        {kButtonCentre, BUTTON2_PRESSED, BUTTON2_RELEASED,
         BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED | BUTTON2_TRIPLE_CLICKED},
        {kButtonRight, BUTTON3_PRESSED, BUTTON3_RELEASED,
         BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED},
    };
    std::uint8_t pressed = 0;
    std::uint8_t clicked = 0;
    bool released = false;
    for (const Button& b : buttons) {
      if (ev.bstate & b.pressed) pressed |= b.bit;
      if (ev.bstate & b.clicked) clicked |= b.bit;
      if (ev.bstate & b.released) released = true;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::kMouse;
    e.mouse.column = ev.x + 1;
    e.mouse.row = ev.y + 1;
    const bool on_screen = e.mouse.column <= kScreenColumns && e.mouse.row <= kScreenRows;
    // The wheel's notches and the moves come as reports of their own.
    const mmask_t other = (ev.bstate & BUTTON4_PRESSED)   ? BUTTON4_PRESSED
                          : (ev.bstate & BUTTON5_PRESSED) ? BUTTON5_PRESSED
                                                          : ev.bstate & REPORT_MOUSE_POSITION;
    if (other != 0) {
      e.mouse.type = other == BUTTON4_PRESSED   ? MouseEvent::Type::kWheelUp
                     : other == BUTTON5_PRESSED ? MouseEvent::Type::kWheelDown
                                                : MouseEvent::Type::kMotion;
      e.mouse.column = std::min(e.mouse.column, kScreenColumns);
      e.mouse.row = std::min(e.mouse.row, kScreenRows);
      events.push_back(e);
      continue;
    }
    if (pressed != 0 && on_screen) {
      e.mouse.type = MouseEvent::Type::kPress;
      e.mouse.buttons = pressed;
      events.push_back(e);
    }
    if (clicked != 0 && on_screen) {
      e.mouse.type = MouseEvent::Type::kClick;
      e.mouse.buttons = clicked;
      events.push_back(e);
    }
    if (released) {
      e.mouse.type = MouseEvent::Type::kRelease;
      e.mouse.buttons = 0;
      events.push_back(e);
    }
  }
}

void TerminalDevice::TakeInput(std::deque<InputEvent>& events) {
  std::vector<DecodedKey> keys;
  wint_t value = 0;
  bool waited = false;
  for (;;) {
    // Under a locale that is not UTF-8 ncurses would drop every byte above 0x7F: the
    // bytes are taken as they come and made characters here (PlainInput).
    int status = ERR;
    if (utf8_) {
      status = wget_wch(stdscr, &value);
    } else if (const int c = wgetch(stdscr); c != ERR) {
      status = c >= KEY_MIN ? KEY_CODE_YES : OK;
      value = static_cast<wint_t>(c);
    }
    if (status == ERR) {
      // The rest of a sequence that ncurses does not know may come in a later read: it
      // gets the escape delay, as ncurses gives the rest of its own sequences.
      if (!decoder_.SequenceOpen() || waited) break;
      waited = true;
      pollfd fd{input_fd_, POLLIN, 0};
      if (poll(&fd, 1, kEscapeDelayMs) > 0 && (fd.revents & POLLIN) != 0) continue;
      break;
    }
    waited = false;
    const bool is_code = status == KEY_CODE_YES;
    if (is_code && (value == KEY_RESIZE || value == KEY_MOUSE)) {
      // What was typed before comes first.
      decoder_.EndOfInput(keys);
      Deliver(keys, events);
      if (value == KEY_RESIZE) {
        CheckSize();
      } else if (!too_small_) {
        TakeMouse(events);
      }
      continue;
    }
    if (utf8_) {
      decoder_.Feed(is_code, value, keys);
    } else if (is_code) {
      std::vector<std::optional<char32_t>> cut;
      plain_input_.Interrupt(cut);
      if (!cut.empty()) keys.push_back({std::nullopt, true});
      decoder_.Feed(true, value, keys);
    } else {
      TakePlainBytes(static_cast<std::uint8_t>(value), keys);
    }
    Deliver(keys, events);
  }
  // Nothing more has come within the escape delay: an Esc still open stands alone.
  decoder_.EndOfInput(keys);
  Deliver(keys, events);
}

void TerminalDevice::TakePlainBytes(std::uint8_t byte, std::vector<DecodedKey>& keys) {
  std::vector<std::optional<char32_t>> typed;
  plain_input_.Feed(byte, typed);
  for (const std::optional<char32_t>& ch : typed) {
    if (ch) {
      decoder_.Feed(false, *ch, keys);
    } else {
      keys.push_back({std::nullopt, true});  // bytes of no character
    }
  }
}

void TerminalDevice::Deliver(std::vector<DecodedKey>& keys, std::deque<InputEvent>& events) {
  for (const DecodedKey& k : keys) {
    if (k.beep) beep();
    if (!k.key) continue;
    if (too_small_) {
      // Nothing can be seen to type into; the notice offers Esc and q to quit.
      const std::uint8_t ch = KeyChar(*k.key);
      if (*k.key == kKeyEsc || ch == 'q' || ch == 'Q') quit_asked_ = true;
      continue;
    }
    InputEvent e;
    e.key = *k.key;
    events.push_back(e);
  }
  keys.clear();
}

void TerminalDevice::Pump(int timeout_ms, PumpFor, std::deque<InputEvent>& events) {
  set_term(term_);
  const std::size_t before = events.size();
  const std::int64_t deadline = NowMs() + std::max(timeout_ms, 0);
  for (;;) {
    if (const int signal = pending_signal; signal != 0) EndProgram(signal, 128 + signal);
    TakeInput(events);
    // Quitting from the size notice waits for a wait for a key, where the program is
    // between two operations, never inside one (a pause or a poll for a key).
    if (quit_asked_ && timeout_ms < 0) EndProgram(0, 0);
    if (events.size() > before) return;
    timespec wait{};
    if (timeout_ms >= 0) {
      const std::int64_t left = deadline - NowMs();
      if (left <= 0) return;
      wait = {static_cast<time_t>(left / 1000), static_cast<long>(left % 1000 * 1000000)};
    }
    // The signals stay blocked from the last look at the flags until ppoll
    // unblocks them atomically, so that one arriving in between cuts the wait short
    // instead of being noticed only at the next key.
    sigset_t blocked;
    sigset_t old;
    sigemptyset(&blocked);
    for (int s : kHandledSignals) sigaddset(&blocked, s);
    sigaddset(&blocked, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    pollfd fd{input_fd_, POLLIN, 0};
    int ready = 0;
    if (pending_signal == 0) ready = ppoll(&fd, 1, timeout_ms >= 0 ? &wait : nullptr, &old);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      pending_signal = SIGHUP;  // the terminal is gone: end as after a hangup
    }
  }
}

void RestoreTerminal() {
  if (live_device != nullptr) live_device->Restore();
}

void EndProgram(int signal, int status) {
  if (ShutdownProc()) ShutdownProc()(signal);
  RestoreTerminal();
  std::exit(status);
}

}  // namespace

TerminalConsole::TerminalConsole() : TerminalConsole(TerminalOptions{}) {}

TerminalConsole::TerminalConsole(const TerminalOptions& options)
    : console_(std::make_unique<Console>(std::make_unique<TerminalDevice>(options))),
      previous_(InstallConsole(console_.get())) {}

TerminalConsole::~TerminalConsole() { InstallConsole(previous_); }

void TerminalConsole::SetShutdownProc(std::function<void(int signal)> proc) {
  ShutdownProc() = std::move(proc);
}

}  // namespace console
