// What a code page 437 byte shows as on a terminal that takes no UTF-8: a character
// of the terminal's own line-drawing set where the byte has one there (the frames,
// the shades and blocks, arrows, a few symbols), otherwise the nearest plain ASCII
// character (é as e, « as <).
//
// A line-drawing character is named by its letter in terminfo's alternate character
// set (the acsc capability): 'q' the horizontal line, 'x' the vertical one, 'l' 'k'
// 'm' 'j' the corners upper left, upper right, lower left, lower right, 't' 'u' 'v' 'w' the tees
// pointing right, left, up and down, 'n' the cross, 'a' the checker board, '0' the
// solid block, '`' the diamond, 'f' degree, 'g' plus/minus, '~' bullet, ',' '+' '.'
// '-' the arrows left, right, down, up, 'y' 'z' less and greater or equal, '{' pi,
// '}' pound sterling. The set has single lines only: a double or mixed frame is drawn
// with the single one. Every byte also has its ASCII form, for a terminal whose set
// lacks the character.
//
// Contract: pure functions, no state.
#pragma once

#include <cstdint>

namespace text {

struct PlainGlyph {
  char line_drawing = 0;  // the acsc letter; 0: none
  char ascii = ' ';       // printable ASCII (0x20-0x7E)
};

PlainGlyph ScreenCharToPlain(std::uint8_t ch);

}  // namespace text
