/*
 * Checks the screen model by drawing on a fresh Screen and reading cells, rows and attribute runs
 * back. The cases cover the initial state, clipping, frames and boxes, clearing, cursor visibility
 * and the generation counter. Expected characters are given either as raw code page 437 bytes or,
 * through Cells, as UTF-8 box characters.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include "text/cp437.h"

namespace console {
namespace {

// Columns column .. column + n - 1 of a row, as UTF-8.
std::string Cells(const Screen& s, int row, int column, int n) {
  // Cut before converting: in code page 437 a column is one byte, while a box character takes
  // several bytes in UTF-8.
  return text::ScreenToUtf8(s.RowText(row).substr(column - 1, n));
}

TEST(Screen, StartsBlankInAttribute07WithTheUnderlineCursorTopLeft) {
  Screen s;
  EXPECT_EQ(s.RowText(1), std::string(80, ' '));
  EXPECT_EQ(s.AttrRuns(25), "07*80");
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorShape(), kUnderlineShape);
  EXPECT_TRUE(s.CursorVisible());
}

TEST(Screen, TextIsClippedAtTheEdgesAndNeverWraps) {
  Screen s;
  // H, e and l land on columns 78 to 80; the last two letters must not show up in row 3.
  s.PutText("Hello", 2, 78, 0x1F);
  s.PutText("xy", 3, -1, 0x1F);  // starts left of the screen: only what falls on it
  s.PutText("lost", 26, 1, 0x1F);
  // A and B fill rows 24 and 25; C would be row 26 and is dropped.
  s.PutTextDown("ABC", 24, 80, 0x4F);
  s.FillCells(5, 0xB1, 4, 79, 0x01);
  EXPECT_EQ(s.RowText(2).substr(77), "Hel");
  EXPECT_EQ(s.RowText(3).substr(0, 2), "  ");
  EXPECT_EQ(s.RowText(4).substr(78), "\xB1\xB1");
  EXPECT_EQ(s.At(24, 80).ch, 'A');
  EXPECT_EQ(s.At(25, 80).ch, 'B');
  EXPECT_EQ(s.AttrRuns(25), "07*79 4F*1");
  EXPECT_EQ(s.AttrRuns(2), "07*77 1F*3");
  EXPECT_EQ(s.At(3, 1).ch, ' ') << "nothing written for columns below 1";
  EXPECT_EQ(s.At(0, 1).attr, 0) << "outside the screen reads as blank in 0";
}

TEST(Screen, FrameHasItsCornersAndTheTitleCentredAndCut) {
  Screen s;
  s.DrawFrame(1, 2, 80, 24, 0x1F, 0x1E, " Main Menu ");
  EXPECT_EQ(Cells(s, 2, 1, 4), "╒═══");
  EXPECT_EQ(s.At(2, 1).ch, 0xD5);
  EXPECT_EQ(s.At(2, 80).ch, 0xB8);
  EXPECT_EQ(s.At(24, 1).ch, 0xD4);
  EXPECT_EQ(s.At(24, 80).ch, 0xBE);
  EXPECT_EQ(s.At(3, 1).ch, 0xB3);
  EXPECT_EQ(s.At(3, 80).ch, 0xB3);
  EXPECT_EQ(s.At(3, 2).ch, ' ') << "the interior is left alone";
  // Inner width 78, title 11: it starts at column 2 + (78 - 11) / 2 = 35.
  EXPECT_EQ(s.RowText(2).substr(34, 11), " Main Menu ");
  EXPECT_EQ(s.AttrRuns(2), "1F*34 1E*11 1F*35");

  Screen small;
  small.DrawFrame(10, 5, 15, 8, 0x07, 0x70, "A long title");
  // The literal is split because a hex escape takes every hex digit that follows, so the A would
  // otherwise become part of \xD5.
  EXPECT_EQ(small.RowText(5).substr(9, 6), "\xD5" "A lo" "\xB8");
}

TEST(Screen, FrameWithAnotherSetAndBoxStyles) {
  Screen s;
  s.SetFrameSet(BoxStyleFrame(2));
  s.DrawFrame(1, 1, 3, 3, 0x07, 0x07, "");
  EXPECT_EQ(Cells(s, 1, 1, 3), "╔═╗");
  EXPECT_EQ(Cells(s, 3, 1, 3), "╚═╝");

  Screen b;
  b.DrawBox(8, 5, 8, 35, 0x10, 0x1F, 1);
  EXPECT_EQ(Cells(b, 8, 5, 2), "┌─");
  // The bottom right corner is at row 8 + 8 - 1 = 15, column 5 + 35 - 1 = 39.
  EXPECT_EQ(b.At(15, 39).ch, 0xD9);
  // An interior row: 4 cells before the box, the left edge, 35 - 2 = 33 fill cells, the right edge
  // and 41 cells after it.
  EXPECT_EQ(b.AttrRuns(9), "07*4 1F*1 10*33 1F*1 07*41");

  Screen blank;
  blank.DrawBox(8, 5, 8, 35, 0x10, 0x10, 0);
  EXPECT_EQ(blank.RowText(8).substr(4, 35), std::string(35, ' '));
  EXPECT_EQ(blank.AttrRuns(15), "07*4 10*35 07*41");

  Screen none;
  // One call is too small in rows, the other in columns, so each half of the size check is
  // exercised by itself.
  none.DrawBox(8, 5, 1, 35, 0x10, 0x10, 1);
  none.DrawBox(8, 5, 8, 1, 0x10, 0x10, 1);
  EXPECT_EQ(none.AttrRuns(8), "07*80") << "fewer than 2 rows or columns draws nothing";
}

TEST(Screen, ClearingUsesTheCurrentAttribute) {
  Screen s;
  s.FillBox(1, 1, 25, 80, 0x01, 0xB1);
  s.SetTextAttr(0x6B);
  s.ClearBox(3, 2, 5, 4);  // left, top, right, bottom
  EXPECT_EQ(s.AttrRuns(2), "01*2 6B*3 01*75");
  // Row 5 lies just below the inclusive bottom edge 4 and keeps its fill.
  EXPECT_EQ(s.AttrRuns(5), "01*80");
  EXPECT_EQ(s.RowText(3).substr(0, 6), "\xB1\xB1   \xB1");
  // Moves the cursor away first; otherwise the position checks below would pass even if
  // ClearScreen left it alone.
  s.MoveCursor(40, 12);
  s.ClearScreen();
  EXPECT_EQ(s.AttrRuns(25), "6B*80");
  EXPECT_EQ(s.RowText(25), std::string(80, ' '));
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 1);
}

TEST(Screen, CursorHiddenByShapeBitOrOffTheScreen) {
  Screen s;
  s.SetCursorShape(0x2000 | kUnderlineShape);
  EXPECT_FALSE(s.CursorVisible());
  s.SetCursorShape(kHalfBlockShape);
  EXPECT_TRUE(s.CursorVisible());
  s.MoveCursor(82, 25);  // the message line puts it after an 80-character text
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.CursorColumn(), 82);
}

TEST(Screen, EveryChangeMovesTheGeneration) {
  Screen s;
  std::uint64_t g = s.Generation();
  // Compares with the last generation seen and then remembers the new one, so each call reports
  // only what happened since the previous call.
  const auto changed = [&] {
    const bool moved = s.Generation() != g;
    g = s.Generation();
    return moved;
  };
  s.PutText("a", 1, 1, 7);
  EXPECT_TRUE(changed());
  s.MoveCursor(3, 3);
  EXPECT_TRUE(changed());
  s.SetCursorShape(kFullBlockShape);
  EXPECT_TRUE(changed());
  s.ClearScreen();
  EXPECT_TRUE(changed());
  s.SetTextAttr(0x1F);
  EXPECT_FALSE(changed()) << "the attribute alone shows nothing";
}

}  // namespace
}  // namespace console
