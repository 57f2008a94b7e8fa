// The key decoder on what ncurses hands over: key codes, characters, and the escape
// sequences it does not know, which arrive as an Esc and characters. A burst is what
// was waiting at once; its end is where the escape delay passed with nothing more.
#include "console/key_decoder.h"

#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include <string>
#include <variant>
#include <vector>

namespace console {
namespace {

// Input as ncurses delivers it: characters (UTF-8 decoded, one wget_wch each), key
// codes, and the end of a burst.
struct Code {
  int value;
};
struct End {};
using Part = std::variant<std::u32string, Code, End>;

std::vector<KeyWord> Decode(const std::vector<Part>& parts) {
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  for (const Part& part : parts) {
    if (const auto* text = std::get_if<std::u32string>(&part)) {
      for (char32_t c : *text) decoder.Feed(false, c, keys);
    } else if (const auto* code = std::get_if<Code>(&part)) {
      decoder.Feed(true, static_cast<std::uint32_t>(code->value), keys);
    } else {
      decoder.EndOfInput(keys);
    }
  }
  decoder.EndOfInput(keys);
  std::vector<KeyWord> words;
  for (const DecodedKey& k : keys) words.push_back(k.key ? *k.key : 0xFFFF);  // FFFF: a beep
  return words;
}

constexpr KeyWord kAltX = 0x2D00;
constexpr KeyWord kAltQ = 0x1000;

TEST(KeyDecoder, SequencesBecomeKeyWords) {
  struct Case {
    const char* what;
    std::vector<Part> input;
    std::vector<KeyWord> keys;
  };
  const Case cases[] = {
      // Esc and Alt.
      {"Esc alone", {U"\x1b"}, {kKeyEsc}},
      {"Esc, then x after the escape delay", {U"\x1b", End{}, U"x"}, {kKeyEsc, 0x2D78}},
      {"Esc and x at once: Alt-X", {U"\x1bx"}, {kAltX}},
      {"Alt with a capital is the same key", {U"\x1bX"}, {kAltX}},
      {"Alt-Q is not q and not Esc", {U"\x1bq"}, {kAltQ}},
      {"Alt-1 and Alt-= have codes of their own", {U"\x1b" U"1\x1b="}, {0x7800, 0x8300}},
      {"Alt-Enter, Alt-Tab", {U"\x1b\r\x1b\t"}, {0x1C00, 0xA500}},
      {"Esc twice is two Escs", {U"\x1b\x1b"}, {kKeyEsc, kKeyEsc}},
      {"Esc twice, then Alt-x", {U"\x1b\x1b\x1bx"}, {kKeyEsc, kKeyEsc, kAltX}},
      {"Alt with an accented letter has no key word", {U"\x1b\u00e9y"}, {0x1579}},
      {"Alt with a function key has no key word", {U"\x1b", Code{KEY_F(1)}, U"y"}, {0x1579}},
      {"Esc [ and Esc O alone are Alt-[ and Alt-O", {U"\x1b[", End{}, U"\x1bO"}, {0x1A00, 0x1800}},
      // Modified keys as xterm reports them (modifyOtherKeys) and in the CSI-u form.
      {"Ctrl-Enter, xterm", {U"\x1b[27;5;13~"}, {kKeyCtrlEnter}},
      {"Ctrl-Enter, CSI-u", {U"\x1b[13;5u"}, {kKeyCtrlEnter}},
      {"Ctrl-Backspace both ways", {U"\x1b[27;5;127~\x1b[127;5u"},
       {kKeyCtrlBackspace, kKeyCtrlBackspace}},
      {"Ctrl-A and Ctrl-Shift-A are Ctrl-A", {U"\x1b[27;5;97~\x1b[97;6u\x1b[65;5u"},
       {kKeyCtrlA, kKeyCtrlA, kKeyCtrlA}},
      {"Ctrl-Q C stays a Ctrl-Q and a C", {U"\x1b[113;5u" U"c"}, {kKeyCtrlQ, 0x2E63}},
      {"Ctrl-[ is Esc, Ctrl-Space is Ctrl-@", {U"\x1b[91;5u\x1b[32;5u"}, {kKeyEsc, 0x0300}},
      {"Shift-Space is a blank", {U"\x1b[32;2u\x1b[27;2;32~"}, {kKeySpace, kKeySpace}},
      {"Shift with a small letter is the capital", {U"\x1b[97;2u"}, {0x1E41}},
      {"Shift-Tab, Shift-Enter", {U"\x1b[9;2u\x1b[27;2;13~"}, {kKeyShiftTab, kKeyEnter}},
      {"Backspace and Enter unmodified", {U"\x1b[127u\x1b[13u"}, {kKeyBackspace, kKeyEnter}},
      {"Alt-x reported", {U"\x1b[27;3;120~\x1b[120;3u"}, {kAltX, kAltX}},
      {"a reported é", {U"\x1b[233;2u"}, {0x0082}},
      {"sub-parameters and an event type", {U"\x1b[97:65;5:1u"}, {kKeyCtrlA}},
      {"Num Lock on changes nothing, Super makes no key", {U"\x1b[97;133u\x1b[97;17u"}, {kKeyCtrlA}},
      {"Ctrl-Alt-x has no key word", {U"\x1b[120;7u" U"y"}, {0x1579}},
      {"a code beyond Unicode", {U"\x1b[99999999999;5u" U"y"}, {0x1579}},
      // What no table knows is dropped whole.
      {"an unknown function key", {U"\x1b[99~x"}, {0x2D78}},
      {"an unknown SS3 key", {U"\x1bOzx"}, {0x2D78}},
      {"a private reply", {U"\x1b[?1;2cx"}, {0x2D78}},
      {"an overlong sequence", {std::u32string(U"\x1b[") + std::u32string(200, U'1') + U"~x"},
       {0x2D78}},
      {"a sequence cut by a control character", {U"\x1b[12\rx"}, {kKeyEnter, 0x2D78}},
      {"a sequence cut by a key code", {U"\x1b[1", Code{KEY_UP}}, {kKeyUp}},
      {"a sequence cut off by the end of the burst", {U"\x1b[13;", End{}, U"x"}, {0x2D78}},
      // Plain input is as before.
      {"key codes", {Code{KEY_F(10)}, Code{KEY_BTAB}, Code{KEY_BACKSPACE}},
       {kKeyF10, kKeyShiftTab, kKeyBackspace}},
      {"characters", {U"a+\r\t\n\x08\x7f"},
       {0x1E61, 0x0D2B, kKeyEnter, kKeyTab, kKeyCtrlJ, kKeyCtrlH, kKeyCtrlBackspace}},
      {"a character without a code page 437 form beeps", {U"\u20acx"}, {0xFFFF, 0x2D78}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.keys) << c.what;
}

}  // namespace
}  // namespace console
