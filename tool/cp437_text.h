// Texts between UTF-8 (the files the tool reads and writes) and code page 437 (the
// bytes of every stored text).
//
// The interchange form is used: bytes 0x00-0x7F are the ASCII characters themselves
// (control codes as control codes, not their screen pictures), 0x80-0xFF the accented
// letters, symbols and box characters of the code page. So every stored byte has exactly
// one UTF-8 form and converts back to itself.
//
// Contract: pure functions; nothing is guessed. A character without a code page 437 form
// or a malformed UTF-8 sequence is refused with a message naming it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tool {

std::optional<unsigned char> UnicodeToCp437(char32_t c);
char32_t Cp437ToUnicode(unsigned char c);

// The code page 437 form of utf8. On a refusal returns nothing and sets error, e.g.
// "\"Ł\" (U+0141) has no code page 437 form" or "bytes that are not UTF-8 at byte 3".
std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string& error);
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace tool
