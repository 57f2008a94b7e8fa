// Code page 437, the character set of the screen and of all texts, and its
// Unicode forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The Unicode character a code page 437 byte shows as: 0x00 a blank, 0x01-0x1F
// and 0x7F their graphic forms (smileys, arrows, the house), 0xFF a no-break space.
char32_t Cp437ToUnicode(std::uint8_t ch);

// The code page 437 byte of a typed Unicode character: the printable range only
// (0x20-0x7E, 0x80-0xFF), since the graphic forms of the control codes would
// otherwise arrive as control keys. Nothing when the character has no form.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

std::string Cp437ToUtf8(std::string_view cp437);
// Characters without a code page 437 form become '?'; bad UTF-8 bytes too.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace console
