#include "console/key_decoder.h"

#include <ncursesw/curses.h>

#include <array>
#include <cstring>
#include <string_view>

#include "console/cp437.h"

namespace console {
namespace {

// Keys ncurses knows by fixed codes.
struct CodeKey {
  int code;
  KeyWord key;
};
const CodeKey kCodeKeys[] = {
    {KEY_F(1), kKeyF1},     {KEY_F(2), kKeyF2},       {KEY_F(3), kKeyF3},
    {KEY_F(4), kKeyF4},     {KEY_F(5), kKeyF5},       {KEY_F(6), kKeyF6},
    {KEY_F(7), kKeyF7},     {KEY_F(8), kKeyF8},       {KEY_F(9), kKeyF9},
    {KEY_F(10), kKeyF10},   {KEY_F(11), kKeyF11},     {KEY_F(12), kKeyF12},
    {KEY_UP, kKeyUp},       {KEY_DOWN, kKeyDown},     {KEY_LEFT, kKeyLeft},
    {KEY_RIGHT, kKeyRight}, {KEY_HOME, kKeyHome},     {KEY_END, kKeyEnd},
    {KEY_PPAGE, kKeyPgUp},  {KEY_NPAGE, kKeyPgDn},    {KEY_IC, kKeyIns},
    {KEY_DC, kKeyDel},      {KEY_BTAB, kKeyShiftTab}, {KEY_BACKSPACE, kKeyBackspace},
    {KEY_ENTER, kKeyEnter}, {KEY_BREAK, kKeyCtrlBreak},
    // The keypad's own codes, and the names some entries give Home and End.
    {KEY_A1, kKeyHome},     {KEY_A3, kKeyPgUp},       {KEY_B2, kKeyCentre},
    {KEY_C1, kKeyEnd},      {KEY_C3, kKeyPgDn},       {KEY_BEG, kKeyCentre},
    {KEY_FIND, kKeyHome},   {KEY_SELECT, kKeyEnd},
};

// Keys that terminfo names only as extended capabilities (their codes differ from
// entry to entry), with the xterm sequences to define where the entry lacks them,
// and sequences some terminals send that their entries do not list.
struct SequenceKey {
  const char* capability;  // nullptr: a sequence only
  const char* sequence;
  KeyWord key;
};
const SequenceKey kSequenceKeys[] = {
    {"kLFT5", "\033[1;5D", kKeyCtrlLeft},
    {"kRIT5", "\033[1;5C", kKeyCtrlRight},
    {"kHOM5", "\033[1;5H", kKeyCtrlHome},
    {"kEND5", "\033[1;5F", kKeyCtrlEnd},
    {"kPRV5", "\033[5;5~", kKeyCtrlPgUp},
    {"kNXT5", "\033[6;5~", kKeyCtrlPgDn},
    {"kUP5", "\033[1;5A", kKeyCtrlUp},
    {"kDN5", "\033[1;5B", kKeyCtrlDown},
    // Terminals that report Ctrl-Enter and Ctrl-Backspace apart from Ctrl-J and
    // Backspace (extended key reporting in either of its two forms).
    {nullptr, "\033[13;5u", kKeyCtrlEnter},
    {nullptr, "\033[27;5;13~", kKeyCtrlEnter},
    {nullptr, "\033[127;5u", kKeyCtrlBackspace},
    {nullptr, "\033[27;5;127~", kKeyCtrlBackspace},
    // Home and End as vt220-style, rxvt and normal-mode keypads send them.
    {nullptr, "\033[1~", kKeyHome},
    {nullptr, "\033[4~", kKeyEnd},
    {nullptr, "\033[7~", kKeyHome},
    {nullptr, "\033[8~", kKeyEnd},
    {nullptr, "\033[H", kKeyHome},
    {nullptr, "\033[F", kKeyEnd},
    {nullptr, "\033OH", kKeyHome},
    {nullptr, "\033OF", kKeyEnd},
    // Function and editing keys as xterm-like terminals send them, for entries (such as
    // vt100) that list only a few of them: without these the leading Esc of F5 would
    // arrive as Esc alone.
    {nullptr, "\033OP", kKeyF1},
    {nullptr, "\033OQ", kKeyF2},
    {nullptr, "\033OR", kKeyF3},
    {nullptr, "\033OS", kKeyF4},
    {nullptr, "\033[15~", kKeyF5},
    {nullptr, "\033[17~", kKeyF6},
    {nullptr, "\033[18~", kKeyF7},
    {nullptr, "\033[19~", kKeyF8},
    {nullptr, "\033[20~", kKeyF9},
    {nullptr, "\033[21~", kKeyF10},
    {nullptr, "\033[23~", kKeyF11},
    {nullptr, "\033[24~", kKeyF12},
    {nullptr, "\033[2~", kKeyIns},
    {nullptr, "\033[3~", kKeyDel},
    {nullptr, "\033[5~", kKeyPgUp},
    {nullptr, "\033[6~", kKeyPgDn},
    {nullptr, "\033[Z", kKeyShiftTab},
    // Cursor keys in normal mode, for terminals that ignore the keypad switch.
    {nullptr, "\033[A", kKeyUp},
    {nullptr, "\033[B", kKeyDown},
    {nullptr, "\033[C", kKeyRight},
    {nullptr, "\033[D", kKeyLeft},
};

// Codes for the sequences this console defines itself, far above ncurses' own.
constexpr int kFirstOwnCode = 0x3000;

bool ValidString(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

}  // namespace

KeyDecoder::KeyDecoder() {
  for (const CodeKey& k : kCodeKeys) codes_[k.code] = k.key;
}

void KeyDecoder::Learn() {
  int next_code = kFirstOwnCode;
  for (const SequenceKey& k : kSequenceKeys) {
    if (k.capability != nullptr) {
      const char* s = tigetstr(k.capability);
      const int code = ValidString(s) ? key_defined(s) : 0;
      if (code > 0) {
        codes_.try_emplace(code, k.key);
        continue;
      }
    }
    const int code = key_defined(k.sequence);
    if (code > 0) {
      codes_.try_emplace(code, k.key);  // already some key of the entry: keep that one's meaning
    } else if (code == 0 && define_key(k.sequence, next_code) == OK) {
      codes_[next_code++] = k.key;
    }
  }
}

DecodedKey KeyDecoder::Decode(bool is_code, std::uint32_t value) const {
  if (is_code) {
    const auto it = codes_.find(static_cast<int>(value));
    if (it == codes_.end()) return {};
    return {it->second, false};
  }
  switch (value) {
    case 0x08: return {kKeyCtrlH, false};  // the Backspace key arrives as a key code
    case 0x7F: return {kKeyCtrlBackspace, false};
    default: break;
  }
  if (value < 0x20) return {KeyWordForChar(static_cast<std::uint8_t>(value)), false};
  const std::optional<std::uint8_t> ch = UnicodeToCp437(static_cast<char32_t>(value));
  if (!ch) return {std::nullopt, true};
  return {KeyWordForChar(*ch), false};
}

}  // namespace console
