// Tests of the plain forms of code page 437: the line-drawing letter and the ASCII
// character every byte shows as on a terminal that takes no UTF-8.
#include "text/plain_glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "text/cp437.h"

namespace text {
namespace {

TEST(PlainGlyphs, EveryByteHasAPrintableAsciiFormAndAsciiIsItself) {
  for (int b = 0; b < 256; ++b) {
    const PlainGlyph g = ScreenCharToPlain(static_cast<std::uint8_t>(b));
    EXPECT_GE(g.ascii, 0x20) << b;
    EXPECT_LE(g.ascii, 0x7E) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(g.ascii, static_cast<char>(b)) << b;
      EXPECT_EQ(g.line_drawing, 0) << b;
    }
  }
  EXPECT_EQ(ScreenCharToPlain(0x00).ascii, ' ');
  EXPECT_EQ(ScreenCharToPlain(0xFF).ascii, ' ') << "the no-break space";
}

// Each box character takes the single-line form of its shape: worked out here from the
// Unicode names' geometry (which of up, down, left, right it joins), apart from the
// table.
TEST(PlainGlyphs, BoxCharactersTakeTheLineDrawingFormOfTheirShape) {
  // The Unicode box block U+2500-U+256C: the arms (up, down, left, right) of each.
  struct Arms {
    bool up, down, left, right;
  };
  const auto arms_of = [](char32_t u) -> Arms {
    switch (u) {
      case 0x2500: case 0x2550: return {false, false, true, true};
      case 0x2502: case 0x2551: return {true, true, false, false};
      case 0x250C: case 0x2552: case 0x2553: case 0x2554: return {false, true, false, true};
      case 0x2510: case 0x2555: case 0x2556: case 0x2557: return {false, true, true, false};
      case 0x2514: case 0x2558: case 0x2559: case 0x255A: return {true, false, false, true};
      case 0x2518: case 0x255B: case 0x255C: case 0x255D: return {true, false, true, false};
      case 0x251C: case 0x255E: case 0x255F: case 0x2560: return {true, true, false, true};
      case 0x2524: case 0x2561: case 0x2562: case 0x2563: return {true, true, true, false};
      case 0x252C: case 0x2564: case 0x2565: case 0x2566: return {false, true, true, true};
      case 0x2534: case 0x2567: case 0x2568: case 0x2569: return {true, false, true, true};
      case 0x253C: case 0x256A: case 0x256B: case 0x256C: return {true, true, true, true};
      default: return {false, false, false, false};
    }
  };
  const auto letter_of = [](Arms a) {
    const int k = (a.up ? 8 : 0) | (a.down ? 4 : 0) | (a.left ? 2 : 0) | (a.right ? 1 : 0);
    switch (k) {
      case 0b0011: return 'q';
      case 0b1100: return 'x';
      case 0b0101: return 'l';
      case 0b0110: return 'k';
      case 0b1001: return 'm';
      case 0b1010: return 'j';
      case 0b1101: return 't';
      case 0b1110: return 'u';
      case 0b1011: return 'v';
      case 0b0111: return 'w';
      case 0b1111: return 'n';
      default: return '\0';
    }
  };
  int boxes = 0;
  for (int b = 0x80; b < 0x100; ++b) {
    const char32_t u = ScreenCharToUnicode(static_cast<std::uint8_t>(b));
    if (u < 0x2500 || u > 0x256C) continue;
    ++boxes;
    const char want = letter_of(arms_of(u));
    ASSERT_NE(want, '\0') << std::hex << b;
    EXPECT_EQ(ScreenCharToPlain(static_cast<std::uint8_t>(b)).line_drawing, want) << std::hex << b;
    const char ascii = ScreenCharToPlain(static_cast<std::uint8_t>(b)).ascii;
    EXPECT_TRUE(ascii == '+' || ascii == '-' || ascii == '|' || ascii == '=') << std::hex << b;
  }
  EXPECT_EQ(boxes, 40) << "every box character of the code page";
}

TEST(PlainGlyphs, ShadesArrowsLettersAndSymbols) {
  struct Case {
    std::uint8_t byte;
    char line_drawing, ascii;
  } cases[] = {
      {0xB0, 'a', ':'}, {0xB2, '0', '#'}, {0xDB, '0', '#'},  // the scroll bar's track and thumb
      {0x18, '-', '^'}, {0x19, '.', 'v'},                    // its arrows
      {0x82, 0, 'e'},   {0x80, 0, 'C'},   {0x9A, 0, 'U'},   {0xA4, 0, 'n'},
      {0xAE, 0, '<'},   {0xAF, 0, '>'},   {0xE1, 0, 's'},
      {0xF8, 'f', 'o'}, {0xF1, 'g', '+'}, {0x9C, '}', 'L'}, {0xE3, '{', 'p'},
  };
  for (const Case& c : cases) {
    const PlainGlyph g = ScreenCharToPlain(c.byte);
    EXPECT_EQ(g.line_drawing, c.line_drawing) << std::hex << int{c.byte};
    EXPECT_EQ(g.ascii, c.ascii) << std::hex << int{c.byte};
  }
  EXPECT_NE(ScreenCharToPlain(0xB0).line_drawing, ScreenCharToPlain(0xB2).line_drawing)
      << "the thumb stands out from the track";
}

}  // namespace
}  // namespace text
