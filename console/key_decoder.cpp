#include "console/key_decoder.h"

#include <ncursesw/curses.h>

#include <array>
#include <cstring>
#include <string_view>

#include "text/cp437.h"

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

constexpr std::uint32_t kEsc = 0x1B;
// Above every Unicode character: stands for a number too large to be one.
constexpr std::uint32_t kNoCharacter = 0x110000;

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

DecodedKey KeyDecoder::DecodeOne(bool is_code, std::uint32_t value) const {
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
  const std::optional<std::uint8_t> ch = text::UnicodeToScreenChar(static_cast<char32_t>(value));
  if (!ch) return {std::nullopt, true};
  return {KeyWordForChar(*ch), false};
}

void KeyDecoder::Feed(bool is_code, std::uint32_t value, std::vector<DecodedKey>& keys) {
  const auto emit = [&keys](const DecodedKey& k) {
    if (k.key || k.beep) keys.push_back(k);
  };
  switch (state_) {
    case State::kGround:
      if (!is_code && value == kEsc) {
        state_ = State::kEsc;
        return;
      }
      emit(DecodeOne(is_code, value));
      return;
    case State::kEsc:
      state_ = State::kGround;
      if (is_code) return;  // Alt with a function or cursor key: no key word of its own
      if (value == kEsc) {
        // The first Esc stands alone; the second may begin something.
        emit({kKeyEsc, false});
        state_ = State::kEsc;
      } else if (value == '[' || value == 'O') {
        state_ = value == '[' ? State::kCsi : State::kSs3;
        parameters_.clear();
        intermediates_ = false;
      } else {
        emit(AltOf(value));
      }
      return;
    case State::kCsi:
    case State::kSs3:
      if (!is_code && value >= 0x20 && value <= 0x3F) {
        if (value <= 0x2F) {
          intermediates_ = true;
        } else if (parameters_.size() <= kMaxParameters) {
          parameters_ += static_cast<char>(value);
        }
        return;
      }
      if (!is_code && value >= 0x40 && value <= 0x7E) {
        const bool csi = state_ == State::kCsi;
        state_ = State::kGround;
        if (csi) emit(DecodeCsi(static_cast<char>(value)));
        return;  // an SS3 key that the entry does not know
      }
      // Not part of a sequence: the open one is dropped and this input read afresh.
      state_ = State::kGround;
      Feed(is_code, value, keys);
      return;
  }
}

void KeyDecoder::EndOfInput(std::vector<DecodedKey>& keys) {
  const State state = state_;
  state_ = State::kGround;
  std::optional<KeyWord> key;
  if (state == State::kEsc) {
    key = kKeyEsc;
  } else if (state != State::kGround && parameters_.empty() && !intermediates_) {
    key = AltKeyWordForChar(state == State::kCsi ? '[' : 'O');
  }
  if (key) keys.push_back({key, false});
}

DecodedKey KeyDecoder::AltOf(std::uint32_t value) const {
  std::optional<std::uint8_t> ch;
  if (value < 0x80) {
    ch = static_cast<std::uint8_t>(value);
  } else {
    ch = text::UnicodeToScreenChar(static_cast<char32_t>(value));
  }
  if (!ch) return {};
  return {AltKeyWordForChar(*ch), false};
}

DecodedKey KeyDecoder::DecodeCsi(char final_byte) const {
  if (parameters_.size() > kMaxParameters || intermediates_) return {};
  if (!parameters_.empty() && parameters_[0] >= '<') return {};  // a private form
  // The numbers between the semicolons; of a number with sub-parameters (a:b) the first.
  std::vector<std::uint32_t> numbers(1, 0);
  std::vector<bool> given(1, false);
  bool in_sub = false;
  for (const char c : parameters_) {
    if (c == ';') {
      numbers.push_back(0);
      given.push_back(false);
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9' && !in_sub) {
      const std::uint32_t digit = static_cast<std::uint32_t>(c - '0');
      numbers.back() = std::min(numbers.back() * 10 + digit, kNoCharacter);
      given.back() = true;
    } else if (c < '0' || c > '9') {
      return {};
    }
  }
  const auto number = [&](std::size_t i, std::uint32_t fallback) {
    return i < numbers.size() && given[i] ? numbers[i] : fallback;
  };
  if (final_byte == '~' && numbers.size() == 3 && number(0, 0) == 27) {
    return DecodeModified(number(2, kNoCharacter), number(1, 1));
  }
  if (final_byte == 'u' && numbers.size() <= 3 && given[0]) {
    return DecodeModified(number(0, kNoCharacter), number(1, 1));
  }
  return {};
}

DecodedKey KeyDecoder::DecodeModified(std::uint32_t code, std::uint32_t modifiers) const {
  if (code >= kNoCharacter || modifiers < 1) return {};
  // Caps Lock and Num Lock (64, 128) change nothing here; Super and Hyper make keys
  // that have no key word.
  const std::uint32_t bits = (modifiers - 1) & ~std::uint32_t{64 | 128};
  if (bits > 15) return {};
  const bool shift = (bits & 1) != 0;
  const bool alt = (bits & (2 | 8)) != 0;  // Alt or Meta
  const bool ctrl = (bits & 4) != 0;
  if (ctrl && alt) return {};
  if (alt) return AltOf(code);
  switch (code) {
    case 0x09: return {shift ? kKeyShiftTab : kKeyTab, false};
    case 0x0D: return {ctrl ? kKeyCtrlEnter : kKeyEnter, false};
    case 0x08:
    case 0x7F: return {ctrl ? kKeyCtrlBackspace : kKeyBackspace, false};
    case 0x1B: return {kKeyEsc, false};
    default: break;
  }
  if (ctrl) {
    // The control character the key gives without the report.
    if (code == ' ') return DecodeOne(false, 0);
    if ((code >= '@' && code <= '_') || (code >= 'a' && code <= 'z')) {
      return DecodeOne(false, code & 0x1F);
    }
    return DecodeOne(false, code);
  }
  if (shift && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  return DecodeOne(false, code);
}

}  // namespace console
