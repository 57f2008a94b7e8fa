// The terminal console on a pseudo-terminal: the byte sequences terminals send,
// through ncurses and the key tables, to key words and clicks.
#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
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

class TerminalKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalKeys, ByteSequencesBecomeKeyWords) {
  Pty pty;
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), GetParam(), false});
  for (const KeyCase& c : kCommonKeys) {
    pty.Type(c.bytes);
    EXPECT_EQ(ReadKeyCode(), c.key) << c.what << " under " << GetParam();
  }
  EXPECT_FALSE(KeyWaiting());
}

// A reported key whose bytes come in two reads, a few milliseconds apart (a slow
// link), is still one key, not a dropped sequence and stray characters.
TEST_P(TerminalKeys, AReportedKeyInTwoReadsIsOneKey) {
  Pty pty;
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), GetParam(), false});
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
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), GetParam(), false});
  pty.Type("\033");
  EXPECT_EQ(ReadKeyCode(), kKeyEsc);
  pty.Type("\033[1;5D");
  EXPECT_EQ(ReadKeyCode(), kKeyCtrlLeft);
  pty.Type("\033OP\033OQ");
  EXPECT_EQ(ReadKeyCode(), kKeyF1);
  EXPECT_EQ(ReadKeyCode(), kKeyF2);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeys,
                         ::testing::Values("xterm-256color", "tmux-256color"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) if (c == '-') c = '_';
                           return name;
                         });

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

TEST(TerminalScreen, ColourTerminalIsVideoMode3AndBoxCharactersAreSentAsUtf8) {
  Pty pty;
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), "xterm-256color", false});
  EXPECT_EQ(VideoMode(), 3);
  DrawFrame(1, 1, 80, 25, 0x1F, 0x1F, " T\x82l\x82 ");
  UpdateScreen();
  for (int i = 0; i < 100 && pty.Output().find("Télé") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string out = pty.Output();
  EXPECT_NE(out.find("╒═"), std::string::npos);
  EXPECT_NE(out.find("Télé"), std::string::npos);
}

TEST(TerminalScreen, TerminalWithoutColoursIsMonochrome) {
  Pty pty;
  TerminalConsole terminal(TerminalOptions{pty.slave(), pty.slave(), "vt100", false});
  EXPECT_EQ(VideoMode(), 7);
}

}  // namespace
}  // namespace console
