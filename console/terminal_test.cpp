// The terminal console on a pseudo-terminal: the byte sequences terminals send,
// through ncurses and the key tables, to key words and clicks.
#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.h"

namespace console {
namespace {

// A pseudo-terminal of 80 x 25 whose output is drained (and kept) by a thread,
// so that the console never blocks writing to it.
class Pty {
 public:
  explicit Pty(int rows = 25) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    drain_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~Pty() {
    stop_ = true;
    drain_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  void Type(const std::string& bytes) const {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  }
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::thread drain_;
};

// The locale a test means, set where the console takes it from (the environment),
// and the one before put back afterwards.
class ScopedLocale {
 public:
  // LC_ALL := all (empty: unset), LANG := lang.
  explicit ScopedLocale(const char* all, const char* lang = "") {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    if (all[0] != 0) setenv("LC_ALL", all, 1);
    if (lang[0] != 0) setenv("LANG", lang, 1);
  }
  ~ScopedLocale() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    std::setlocale(LC_CTYPE, "");
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct KeyCase {
  const char* what;
  std::string bytes;
  KeyWord key;
};

// What xterm, tmux and most terminals send for the keys the program binds.
const std::vector<KeyCase> kCommonKeys = {
    {"F1", "\033OP", kKeyF1},           {"F2", "\033OQ", kKeyF2},
    {"F3", "\033OR", kKeyF3},           {"F4", "\033OS", kKeyF4},
    {"F5", "\033[15~", kKeyF5},         {"F6", "\033[17~", kKeyF6},
    {"F7", "\033[18~", kKeyF7},         {"F8", "\033[19~", kKeyF8},
    {"F9", "\033[20~", kKeyF9},         {"F10", "\033[21~", kKeyF10},
    {"Up", "\033OA", kKeyUp},           {"Down", "\033OB", kKeyDown},
    {"Right", "\033OC", kKeyRight},     {"Left", "\033OD", kKeyLeft},
    {"Up, normal mode", "\033[A", kKeyUp},
    {"PgUp", "\033[5~", kKeyPgUp},      {"PgDn", "\033[6~", kKeyPgDn},
    {"Ins", "\033[2~", kKeyIns},        {"Del", "\033[3~", kKeyDel},
    {"Home as vt220", "\033[1~", kKeyHome},
    {"End as vt220", "\033[4~", kKeyEnd},
    {"Home as xterm", "\033OH", kKeyHome},
    {"End as xterm", "\033OF", kKeyEnd},
    {"Ctrl-Left", "\033[1;5D", kKeyCtrlLeft},
    {"Ctrl-Right", "\033[1;5C", kKeyCtrlRight},
    {"Ctrl-Home", "\033[1;5H", kKeyCtrlHome},
    {"Ctrl-End", "\033[1;5F", kKeyCtrlEnd},
    {"Ctrl-PgUp", "\033[5;5~", kKeyCtrlPgUp},
    {"Ctrl-PgDn", "\033[6;5~", kKeyCtrlPgDn},
    {"Shift-Tab", "\033[Z", kKeyShiftTab},
    {"Tab", "\t", kKeyTab},
    {"Enter", "\r", kKeyEnter},
    {"Ctrl-J", "\n", kKeyCtrlJ},
    {"Ctrl-Enter, extended keys", "\033[13;5u", kKeyCtrlEnter},
    {"Ctrl-Enter, modifyOtherKeys", "\033[27;5;13~", kKeyCtrlEnter},
    {"Ctrl-Backspace, extended keys", "\033[127;5u", kKeyCtrlBackspace},
    {"Ctrl-Backspace, modifyOtherKeys", "\033[27;5;127~", kKeyCtrlBackspace},
    {"Ctrl-A, modifyOtherKeys", "\033[27;5;97~", kKeyCtrlA},
    {"Ctrl-A, extended keys", "\033[97;5u", kKeyCtrlA},
    {"Shift-blank, extended keys", "\033[32;2u", kKeySpace},
    {"Shift-blank, modifyOtherKeys", "\033[27;2;32~", kKeySpace},
    {"Alt-x", "\033x", 0x2D00},
    {"Alt-Enter", "\033\r", 0x1C00},
    {"Alt-x, modifyOtherKeys", "\033[27;3;120~", 0x2D00},
    {"an unknown key is dropped, the x after it arrives", "\033[99~x", 0x2D78},
    {"Esc alone", "\033", kKeyEsc},
    {"Backspace", "\177", kKeyBackspace},
    {"Ctrl-H", "\010", kKeyCtrlH},
    {"Ctrl-A", "\001", kKeyCtrlA},
    {"Ctrl-C", "\003", kKeyCtrlC},
    {"Ctrl-Q", "\021", kKeyCtrlQ},
    {"Ctrl-S", "\023", kKeyCtrlS},
    {"Ctrl-Z", "\032", kKeyCtrlZ},
    {"Ctrl-K", "\013", kKeyCtrlK},
    {"a", "a", 0x1E61},
    {"+", "+", 0x0D2B},
    {"blank", " ", kKeySpace},
    {"é", "\xC3\xA9", 0x0082},
    {"«", "\xC2\xAB", 0x00AE},
    {"Ç", "\xC3\x87", 0x0080},
    {"€ is dropped, the x after it arrives", "\xE2\x82\xAC" "x", 0x2D78},
    {"☺ is dropped, not read as Ctrl-A", "\xE2\x98\xBA" "y", 0x1579},
};

// A terminal type and the locale it runs under: UTF-8, or the plain C locale, where
// the bytes typed are taken apart from ncurses (typed UTF-8 is understood there too).
struct TerminalSetting {
  const char* term;
  const char* locale;
};

class TerminalKeys : public ::testing::TestWithParam<TerminalSetting> {
 protected:
  TerminalKeys() : locale_(GetParam().locale) {}
  const char* Term() const { return GetParam().term; }

 private:
  ScopedLocale locale_;
};

TEST_P(TerminalKeys, ByteSequencesBecomeKeyWords) {
  Pty pty;
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), Term(), false});
  for (const KeyCase& c : kCommonKeys) {
    pty.Type(c.bytes);
    EXPECT_EQ(ReadKeyCode(), c.key) << c.what << " under " << Term() << ", " << GetParam().locale;
  }
  EXPECT_FALSE(KeyWaiting());
}

// A reported key whose bytes come in two reads, a few milliseconds apart (a slow
// link), is still one key, not a dropped sequence and stray characters.
TEST_P(TerminalKeys, AReportedKeyInTwoReadsIsOneKey) {
  Pty pty;
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), Term(), false});
  std::thread typist([&] {
    pty.Type("\033[13;5");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pty.Type("ux");
  });
  EXPECT_EQ(ReadKeyCode(), kKeyCtrlEnter);
  EXPECT_EQ(ReadKeyCode(), 0x2D78);
  typist.join();
}

TEST_P(TerminalKeys, CursorKeysAfterEscStillDecode) {
  Pty pty;
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), Term(), false});
  pty.Type("\033");
  EXPECT_EQ(ReadKeyCode(), kKeyEsc);
  pty.Type("\033[1;5D");
  EXPECT_EQ(ReadKeyCode(), kKeyCtrlLeft);
  pty.Type("\033OP\033OQ");
  EXPECT_EQ(ReadKeyCode(), kKeyF1);
  EXPECT_EQ(ReadKeyCode(), kKeyF2);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeys,
                         ::testing::Values(TerminalSetting{"xterm-256color", "C.UTF-8"},
                                           TerminalSetting{"tmux-256color", "C.UTF-8"},
                                           TerminalSetting{"xterm-256color", "C"},
                                           TerminalSetting{"tmux-256color", "C"}),
                         [](const auto& setting) {
                           std::string name = std::string(setting.param.term) + "_" + setting.param.locale;
                           for (char& c : name) if (c == '-' || c == '.') c = '_';
                           return name;
                         });

// Under the C locale a byte that is no UTF-8 is no character (the locale has none above
// ASCII): it is dropped, with a beep, and what follows arrives.
TEST(TerminalPlainKeys, BytesOfNoCharacterAreDroppedWithABeep) {
  ScopedLocale locale("C");
  Pty pty;
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), "xterm-256color", false});
  pty.Type("\xE9x");  // é as Latin-1
  EXPECT_EQ(ReadKeyCode(), 0x2D78);
  pty.Type("\xC3");  // the start of a UTF-8 é, then a key instead of its end
  pty.Type("\033OP");
  EXPECT_EQ(ReadKeyCode(), kKeyF1);
  EXPECT_FALSE(KeyWaiting());
  const auto beeps = [&pty] {
    const std::string out = pty.Output();
    return std::count(out.begin(), out.end(), '\a');
  };
  for (int i = 0; i < 100 && beeps() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(beeps(), 2) << "a beep for each";
}

// Waits until the terminal's output holds text after position from; the position of
// its end, or npos.
std::size_t WaitForOutput(Pty& pty, const std::string& text, std::size_t from = 0) {
  for (int i = 0; i < 200; ++i) {
    const std::size_t at = pty.Output().find(text, from);
    if (at != std::string::npos) return at + text.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::string::npos;
}

// Modified keys are asked for at start and turned off at the end. A terminal without
// an alternate screen is cleared after the end, the cursor at the top, so that the shell
// does not write over the program's last screen; one with it is left to show the shell's
// own screen again, not cleared. (That the screen is blank is seen in tmux.)
TEST(TerminalModes, ModifiedKeysWhileRunningAndTheScreenLeftBehind) {
  struct Case {
    const char* term;
    bool cleared;
  };
  for (const Case& c : {Case{"xterm-256color", false}, Case{"vt100", true}}) {
    SCOPED_TRACE(c.term);
    Pty pty;
    std::size_t on = std::string::npos;
    {
      TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), c.term, false});
      PutText("Some text", 5, 5, 0x07);
      UpdateScreen();
      on = WaitForOutput(pty, "\033[>4;2m");
      ASSERT_NE(on, std::string::npos);
      ASSERT_NE(WaitForOutput(pty, "Some", on), std::string::npos);
    }
    const std::size_t off = WaitForOutput(pty, "\033[>4m", on);
    ASSERT_NE(off, std::string::npos);
    const std::string keypad_off = "\033[?1l\033>";
    const std::size_t end = WaitForOutput(pty, keypad_off, off);  // ncurses' last word
    ASSERT_NE(end, std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string after = pty.Output().substr(end);
    EXPECT_EQ(after, c.cleared ? "\033[H\033[J" : "") << pty.Output().substr(off);
  }
}

// Esc or q on the notice of a terminal too small ends the program with exit code 0,
// through the shutdown procedure (with 0 for the signal), at the next wait for a key:
// a poll for a key only notes it. Other keys are dropped.
TEST(TerminalSizeNoticeDeathTest, EscOrQQuitsAtTheNextWaitForAKey) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* key : {"q", "\033"}) {
    SCOPED_TRACE(key[0] == 'q' ? "q" : "Esc");
    EXPECT_EXIT(
        {
          alarm(5);  // a wait that never ends fails instead of hanging
          Pty pty(24);
          TerminalConsole terminal(
              TerminalOptions{pty.slave(), pty.slave(), "xterm-256color", false});
          TerminalConsole::SetShutdownProc(
              [](int signal) { std::fprintf(stderr, "shutdown %d\n", signal); });
          pty.Type("x");
          pty.Type(key);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          std::fprintf(stderr, "polled %d; ", KeyWaiting() ? 1 : 0);
          ReadKeyCode();
          std::fprintf(stderr, "a key was read\n");
          std::exit(3);
        },
        ::testing::ExitedWithCode(0), "polled 0; shutdown 0");
  }
}

TEST(TerminalMouse, ClicksInTheTerminalsReportFormats) {
  struct Case {
    const char* term;
    std::string press, release;
    KeyWord key;
  };
  for (const Case& c : std::vector<Case>{
           {"xterm-256color", "\033[<0;11;6M", "\033[<0;11;6m", kMouseLeft},
           {"xterm-256color", "\033[<2;11;6M", "\033[<2;11;6m", kMouseRight},
           {"tmux-256color", "\033[M +&", "\033[M#+&", kMouseLeft},
           {"tmux-256color", "\033[M!+&", "\033[M#+&", kMouseCentre},
       }) {
    Pty pty;
    TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), c.term, false});
    ASSERT_TRUE(MousePresent()) << c.term;
    SetMouseEvents(true);
    SetWaitForRelease(true);
    pty.Type(c.press);
    pty.Type(c.release);
    EXPECT_EQ(ReadKeyOrClick(), c.key) << c.term << " " << c.press.substr(1);
    EXPECT_EQ(ClickColumn(), 11) << c.term;
    EXPECT_EQ(ClickRow(), 6) << c.term;
  }
}

// The wheel and the moves with a button held, in both report formats: the moves are
// asked for (xterm's button-event tracking) while mouse events are on, and no longer
// at the end.
TEST(TerminalMouse, TheWheelAndDragsInTheTerminalsReportFormats) {
  struct Case {
    const char* term;
    std::string wheel_up, wheel_down, press, move, release;
  };
  for (const Case& c : std::vector<Case>{
           {"xterm-256color", "\033[<64;11;6M", "\033[<65;11;6M", "\033[<0;80;3M", "\033[<32;80;9M",
            "\033[<0;80;9m"},
           {"tmux-256color", "\033[M`+&", "\033[Ma+&", "\033[M p#", "\033[M@p)", "\033[M#p)"},
       }) {
    SCOPED_TRACE(c.term);
    Pty pty;
    {
      TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), c.term, false});
      SetMouseEvents(true);
      ASSERT_NE(WaitForOutput(pty, "\033[?1002h"), std::string::npos);
      SetWheelEvents(true);
      SetWaitForRelease(true);
      std::vector<std::pair<int, int>> moves;
      SetDragProc([&moves](int column, int row) { moves.emplace_back(column, row); });
      pty.Type(c.wheel_up);
      EXPECT_EQ(ReadKeyOrClick(), kMouseWheelUp);
      EXPECT_EQ(ClickColumn(), 11);
      EXPECT_EQ(ClickRow(), 6);
      pty.Type(c.wheel_down);
      EXPECT_EQ(ReadKeyOrClick(), kMouseWheelDown);
      pty.Type(c.press);
      pty.Type(c.move);
      pty.Type(c.release);
      EXPECT_EQ(ReadKeyOrClick(), kMouseLeft);
      EXPECT_EQ(ClickRow(), 3);
      EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{80, 9}}));
      SetDragProc(nullptr);
    }
    EXPECT_NE(WaitForOutput(pty, "\033[?1002l"), std::string::npos) << "the moves no longer asked for";
  }
}

// A frame with a title of accented letters, a scroll bar's track and thumb, and the
// terminal's output once the title has gone out.
std::string DrawnScreen(Pty& pty, const char* term, const std::string& title_shown) {
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), term, false});
  EXPECT_EQ(VideoMode(), 3);
  DrawFrame(1, 1, 80, 25, 0x1F, 0x1F, " T\x82l\x82 ");
  PutTextDown("\x18\xB0\xB2\xB0\x19", 2, 80, 0x07);
  UpdateScreen();
  EXPECT_NE(WaitForOutput(pty, title_shown), std::string::npos) << pty.Output();
  return pty.Output();
}

TEST(TerminalScreen, AUtf8LocaleGetsUtf8) {
  for (const auto& [all, lang] : {std::pair{"C.UTF-8", ""}, std::pair{"", "xx_XX.UTF-8"}}) {
    SCOPED_TRACE(all[0] != 0 ? all : "a UTF-8 locale this system lacks");
    ScopedLocale locale(all, lang);
    Pty pty;
    const std::string out = DrawnScreen(pty, "xterm-256color", "Télé");
    EXPECT_NE(out.find("╒═"), std::string::npos);
    EXPECT_NE(out.find("░"), std::string::npos);
  }
}

// Whether the output holds text sent while the terminal was in its line-drawing set
// (after its smacs, with no rmacs between), or, with in_set false, outside it.
bool SentAs(const std::string& out, const std::string& text, bool in_set, const std::string& smacs,
            const std::string& rmacs) {
  for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
    const std::size_t on = out.rfind(smacs, at);
    const std::size_t off = out.rfind(rmacs, at);
    const bool set = on != std::string::npos && (off == std::string::npos || off < on);
    if (set == in_set) return true;
  }
  return false;
}

// Under the C locale the terminal's character set is unknown: nothing above ASCII goes
// out. The frame and the scroll bar are drawn in the terminal's own line-drawing set,
// single lines for the double ones; an accented letter is its plain letter; a
// line-drawing character the terminal lacks (xterm's entry has no arrows and no block)
// is its nearest ASCII.
TEST(TerminalScreen, ThePlainLocaleGetsTheTerminalsLineDrawingSetAndAscii) {
  ScopedLocale locale("C");
  struct Case {
    const char* term;
    std::string smacs, rmacs;
    bool arrow_and_block_in_set;
  } cases[] = {
      {"xterm-256color", "\033(0", "\033(B", false},
      {"tmux-256color", "\016", "\017", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Pty pty;
    const std::string out = DrawnScreen(pty, c.term, "Tele");
    const auto high = std::count_if(out.begin(), out.end(), [](char ch) { return (ch & 0x80) != 0; });
    EXPECT_EQ(high, 0) << "bytes above 0x7F";
    EXPECT_TRUE(SentAs(out, "lq", true, c.smacs, c.rmacs)) << "the frame's corner and line";
    EXPECT_TRUE(SentAs(out, " Tele ", false, c.smacs, c.rmacs)) << "the title in plain letters";
    EXPECT_TRUE(SentAs(out, "a", true, c.smacs, c.rmacs)) << "the track, a checker board";
    if (c.arrow_and_block_in_set) {
      EXPECT_TRUE(SentAs(out, "-", true, c.smacs, c.rmacs)) << "the up arrow";
      EXPECT_TRUE(SentAs(out, "0", true, c.smacs, c.rmacs)) << "the thumb, a block";
    } else {
      EXPECT_TRUE(SentAs(out, "^", false, c.smacs, c.rmacs)) << "the up arrow";
      EXPECT_TRUE(SentAs(out, "#", false, c.smacs, c.rmacs)) << "the thumb";
    }
  }
}

TEST(TerminalScreen, TerminalWithoutColoursIsMonochrome) {
  Pty pty;
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), "vt100", false});
  EXPECT_EQ(VideoMode(), 7);
}

}  // namespace
}  // namespace console
