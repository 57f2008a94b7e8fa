// Decoding terminal input into key words: the one place that knows which key
// code or escape sequence is which PC key.
//
// ncurses hands over either a key code (function and cursor keys, decoded from
// the terminal's escape sequences by its terminfo entry) or a character. The
// tables in key_decoder.cpp map both to key words; Learn() teaches ncurses the
// sequences that terminfo entries often lack (Ctrl with cursor keys, Home and End
// variants, xterm's function keys) and records the codes the entry gives them.
//
// What ncurses does not know arrives as an Esc followed by characters, and that is
// decoded here:
//   - a key with modifiers as terminals report it once modified keys are asked for,
//     in xterm's form ESC [ 27 ; m ; c ~ and in the CSI-u form ESC [ c ; m u (c the
//     character, m 1 + Shift 1, Alt 2, Ctrl 4): the key word the same key gives
//     without the report (Ctrl-letters, Shift with a character), Ctrl-Enter and
//     Ctrl-Backspace as keys of their own, Alt as the Alt key words;
//   - Esc followed at once (within the escape delay, which ncurses has waited for
//     already) by a character: Alt with that character's key;
//   - any other escape sequence: dropped, so that an unknown key never reads as Esc
//     and typed characters.
// An Esc with nothing after it is the Esc key: ncurses delivers it only after the
// escape delay has passed without more input, and the caller says so with
// EndOfInput().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/keys.h"

namespace console {

struct DecodedKey {
  std::optional<KeyWord> key;  // nothing: not a key the console delivers
  bool beep = false;           // a typed character without a code page 437 form
};

class KeyDecoder {
 public:
  KeyDecoder();
  // Needs the ncurses screen that reads the keys to be the current one.
  void Learn();
  // One result of wget_wch: a key code (is_code) or a character. The keys it
  // completes are appended to keys (none while an escape sequence is still open).
  void Feed(bool is_code, std::uint32_t value, std::vector<DecodedKey>& keys);
  // Nothing more is waiting: an Esc still open is the Esc key, Esc [ and Esc O are Alt
  // with [ and O, and an unfinished sequence is dropped.
  void EndOfInput(std::vector<DecodedKey>& keys);
  // An escape sequence has begun (Esc [ or Esc O) and not ended: the caller may wait
  // the escape delay for its rest before calling EndOfInput.
  bool SequenceOpen() const { return state_ == State::kCsi || state_ == State::kSs3; }

 private:
  enum class State { kGround, kEsc, kCsi, kSs3 };
  static constexpr std::size_t kMaxParameters = 32;  // longer sequences are dropped whole

  DecodedKey DecodeOne(bool is_code, std::uint32_t value) const;
  // Alt with the key of a character (Unicode); nothing for one without a key word.
  DecodedKey AltOf(std::uint32_t value) const;
  DecodedKey DecodeCsi(char final_byte) const;
  DecodedKey DecodeModified(std::uint32_t code, std::uint32_t modifiers) const;

  std::unordered_map<int, KeyWord> codes_;
  State state_ = State::kGround;
  std::string parameters_;  // of the open CSI or SS3 sequence
  bool intermediates_ = false;
};

}  // namespace console
