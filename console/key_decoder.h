// Decoding terminal input into key words: the one place that knows which key
// code or escape sequence is which PC key.
//
// ncurses hands over either a key code (function and cursor keys, decoded from
// the terminal's escape sequences by its terminfo entry) or a character. The
// tables in key_decoder.cpp map both to key words; Learn() teaches ncurses the
// sequences that terminfo entries often lack (Ctrl with cursor keys, Ctrl-Enter,
// Home and End variants) and records the codes the entry gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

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
  // One result of wget_wch: a key code (is_code) or a character.
  DecodedKey Decode(bool is_code, std::uint32_t value) const;

 private:
  std::unordered_map<int, KeyWord> codes_;
};

}  // namespace console
