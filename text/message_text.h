// Texts from outside (a cell of a CSV file, a file name, a stored name) as a message to
// the terminal shows them: every byte a terminal would act on instead of showing it is
// written as an escape, so that a cell can never clear the screen or move the cursor.
//
//   tab, line feed, carriage return     \t  \n  \r
//   other C0 controls, DEL              \xHH          (ESC is \x1B)
//   C1 controls U+0080-U+009F           \u0080 ... \u009F
//   characters that show as nothing     \u00A0 (no-break space), \u200B (zero-width
//   or as a mere blank                  space), \u200E, \uFEFF, ... (IsInvisibleCharacter)
//   bytes that are not UTF-8            \xHH
//
// Everything else, accented letters and other printable UTF-8 included, stays as it is.
// Contract: pure functions, no state.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::string ShownInMessage(std::string_view utf8);

// True for a character a terminal shows as nothing or as a mere blank although it is
// none: the spaces other than U+0020 (no-break, en, thin, ideographic ...), zero-width
// and joining characters, direction marks, the byte order mark, variation selectors, tags.
bool IsInvisibleCharacter(char32_t c);
// "U+00A0", "U+1F3AF".
std::string CodePointText(char32_t c);

}  // namespace text
