// Code page 437, the character set of every stored and shown text, and its two Unicode
// forms. Both agree on 0x20-0x7E (ASCII) and 0x80-0xFF (accented letters, symbols, box
// characters); they differ in the control range:
//
//   form         0x00       0x01-0x1F, 0x7F              0xFF             used by
//   screen       a blank    their graphic pictures       no-break space   the console: what a
//                           (smileys, arrows, the house)                  cell shows, what is typed
//   interchange  NUL        the control codes themselves no-break space   files and CSV: every byte
//                                                                         has one UTF-8 form
//
// The screen form is many-to-one (0x00 and 0x20 both show as a blank) and lenient: a
// character without a form becomes '?'. The interchange form is one-to-one: a stored
// byte converts to UTF-8 and back to itself, and a character without a form, or bytes
// that are not UTF-8 (overlong forms and surrogates included), are refused with a
// message naming them.
//
// Contract: pure functions, no state; nothing else of ours is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// ---- Screen form ----

// The Unicode character a code page 437 byte shows as on the screen.
char32_t ScreenCharToUnicode(std::uint8_t ch);

// The code page 437 byte of a typed Unicode character: the printable range only
// (0x20-0x7E, 0x80-0xFF), since the pictures of the control codes would otherwise
// arrive as control keys. Nothing when the character has no form.
std::optional<std::uint8_t> UnicodeToScreenChar(char32_t ch);

std::string ScreenToUtf8(std::string_view cp437);
// Characters without a screen form become '?', and so does every byte of a malformed
// UTF-8 sequence; control characters stay what they are.
std::string Utf8ToScreen(std::string_view utf8);

// ---- Interchange form ----

std::string InterchangeToUtf8(std::string_view cp437);
// The code page 437 form of utf8. On a refusal returns nothing and sets error, e.g.
// "\"Ł\" (U+0141) has no code page 437 form" or "bytes that are not UTF-8 at byte 3".
std::optional<std::string> Utf8ToInterchange(std::string_view utf8, std::string& error);

}  // namespace text
