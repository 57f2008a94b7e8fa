// Characters from the bytes of a terminal whose locale is not UTF-8 (LANG unset or C,
// or an 8-bit locale), where ncurses hands over bytes, not characters.
//
// Whatever the locale says, most terminals of today send UTF-8: bytes that form a
// UTF-8 character are that character. A byte that does not (a stray or a refused
// sequence) is the locale's own single-byte character where it has one (é as 0xE9 in
// Latin-1), and otherwise dropped: nothing is guessed for the C locale, which has no
// character above 0x7F. Plain ASCII is itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace console {

class PlainInput {
 public:
  // The locale's character of one byte; nothing when it has none. By default the
  // current locale's (mbrtowc).
  using SingleByte = std::function<std::optional<char32_t>(std::uint8_t)>;
  PlainInput();
  explicit PlainInput(SingleByte single) : single_(std::move(single)) {}

  // One byte read. What it completes is appended to out: a character, or nothing
  // for bytes dropped (the caller may beep). An unfinished UTF-8 sequence waits for
  // its next byte.
  void Feed(std::uint8_t byte, std::vector<std::optional<char32_t>>& out);
  // A key code came between: an unfinished sequence is dropped.
  void Interrupt(std::vector<std::optional<char32_t>>& out);

 private:
  void Stray(std::uint8_t byte, std::vector<std::optional<char32_t>>& out);

  SingleByte single_;
  std::string pending_;    // the bytes of the UTF-8 sequence begun
  std::size_t length_ = 0;  // its whole length
};

}  // namespace console
