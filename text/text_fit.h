// Fitting texts to a width (a screen column, a key, a record field): cutting and
// padding, trailing blanks, and numbers as text. Texts are code page 437 bytes; nothing here has state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The text cut to width characters, or padded on the right with blanks to exactly
// width characters (a negative width counts as 0).
std::string PadOrTruncate(std::string_view text, int width);

// The text without its trailing blanks.
std::string TrimRight(std::string_view text);

// A signed number in decimal, "-" before a negative one; right-aligned in width
// characters with leading blanks when it is shorter (never cut).
std::string NumberText(std::int64_t value, int width = 0);

}  // namespace text
