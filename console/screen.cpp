/*
 * Draws text, fills and frames into a grid of character cells and reads them back. Single cells
 * are written through Put, which does the clipping; only the constructor and ClearScreen fill the
 * whole array directly. Larger shapes are built from smaller ones: DrawBox is a FillBox plus a
 * DrawFrame, and ClearBox is a FillBox in the current attribute. The public drawing and cursor
 * methods raise the generation, so a compound call may raise it more than once.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstdio>

namespace console {

FrameSet BoxStyleFrame(int style) {
  switch (style) {
    case 1: return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};  // single
    case 2: return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};  // double
    case 3: return {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};  // double horizontal
    case 4: return {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};  // double vertical
    default: return {' ', ' ', ' ', ' ', ' ', ' '};
  }
}

Screen::Screen() { cells_.fill(Cell{}); }

// Does not touch the generation, so a method that calls it must raise the count itself, once after
// its loop. Row 25, column 80 gives index 24 * 80 + 79 = 1999, the last cell.
void Screen::Put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  cells_[(row - 1) * kScreenColumns + (column - 1)] = Cell{ch, attr};
}

void Screen::PutText(std::string_view text, int row, int column, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    Put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
  }
  ++generation_;
}

void Screen::PutTextDown(std::string_view text, int row, int column, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    Put(row + static_cast<int>(i), column, static_cast<std::uint8_t>(text[i]), attr);
  }
  ++generation_;
}

void Screen::FillCells(int count, std::uint8_t ch, int row, int column, std::uint8_t attr) {
  // Stopping at the right edge only saves work on large counts; columns below 1 still count
  // towards count and are dropped by Put.
  for (int i = 0; i < count && column + i <= kScreenColumns; ++i) Put(row, column + i, ch, attr);
  ++generation_;
}

void Screen::FillBox(int row, int column, int rows, int columns, std::uint8_t attr,
                     std::uint8_t ch) {
  for (int r = 0; r < rows && row + r <= kScreenRows; ++r) {
    for (int c = 0; c < columns && column + c <= kScreenColumns; ++c) {
      Put(row + r, column + c, ch, attr);
    }
  }
  ++generation_;
}

void Screen::DrawBox(int row, int column, int rows, int columns, std::uint8_t fill_attr,
                     std::uint8_t frame_attr, int style) {
  // With 2 rows or columns the interior size becomes 0 and FillBox writes nothing, leaving only
  // the frame.
  if (rows < 2 || columns < 2) return;
  FillBox(row + 1, column + 1, rows - 2, columns - 2, fill_attr, ' ');
  // DrawFrame takes the column first and inclusive edges, hence the swapped order and the - 1. The
  // title is empty, so the title attribute passed here has no effect.
  DrawFrame(column, row, column + columns - 1, row + rows - 1, frame_attr, frame_attr, {},
            BoxStyleFrame(style));
}

void Screen::DrawFrame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
                       std::uint8_t title_attr, std::string_view title) {
  DrawFrame(left, top, right, bottom, frame_attr, title_attr, title, frame_set_);
}

void Screen::DrawFrame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
                       std::uint8_t title_attr, std::string_view title, const FrameSet& frame) {
  if (right <= left || bottom <= top) return;
  for (int c = left + 1; c < right; ++c) {
    Put(top, c, frame.horizontal, frame_attr);
    Put(bottom, c, frame.horizontal, frame_attr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    Put(r, left, frame.vertical, frame_attr);
    Put(r, right, frame.vertical, frame_attr);
  }
  Put(top, left, frame.top_left, frame_attr);
  Put(top, right, frame.top_right, frame_attr);
  Put(bottom, left, frame.bottom_left, frame_attr);
  Put(bottom, right, frame.bottom_right, frame_attr);
  // For left 10 and right 15 the inner width is 4, so a longer title is cut to 4 characters and
  // starts at column 11. An odd remainder leaves the extra cell on the right.
  const int inner = right - left - 1;
  if (!title.empty() && inner > 0) {
    title = title.substr(0, static_cast<std::size_t>(inner));
    const int start = left + 1 + (inner - static_cast<int>(title.size())) / 2;
    // Must follow the horizontal line, whose cells the title overwrites.
    PutText(title, top, start, title_attr);
  }
  ++generation_;
}

void Screen::ClearBox(int left, int top, int right, int bottom) {
  // Both edges are inclusive, hence the + 1: columns 3 to 5 are 3 cells wide.
  FillBox(top, left, bottom - top + 1, right - left + 1, text_attr_, ' ');
}

void Screen::ClearScreen() {
  cells_.fill(Cell{' ', text_attr_});
  // Besides homing the cursor, this raises the generation for the fill above.
  MoveCursor(1, 1);
}

void Screen::MoveCursor(int column, int row) {
  cursor_column_ = std::clamp(column, 0, 255);
  cursor_row_ = std::clamp(row, 0, 255);
  ++generation_;
}

void Screen::SetCursorShape(std::uint16_t shape) {
  cursor_shape_ = shape;
  ++generation_;
}

bool Screen::CursorVisible() const {
  return (cursor_shape_ & kCursorHidden) == 0 && cursor_row_ >= 1 && cursor_row_ <= kScreenRows &&
         cursor_column_ >= 1 && cursor_column_ <= kScreenColumns;
}

Cell Screen::At(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return Cell{' ', 0};
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

std::string Screen::RowText(int row) const {
  std::string text(kScreenColumns, ' ');
  for (int c = 1; c <= kScreenColumns; ++c) text[c - 1] = static_cast<char>(At(row, c).ch);
  return text;
}

std::string Screen::RowAttrs(int row) const {
  std::string attrs(kScreenColumns, '\0');
  for (int c = 1; c <= kScreenColumns; ++c) attrs[c - 1] = static_cast<char>(At(row, c).attr);
  return attrs;
}

// The inner loop always takes at least the cell that supplied attr, so the outer loop ends. A row
// off the screen reads as "00*80".
std::string Screen::AttrRuns(int row) const {
  std::string out;
  int c = 1;
  while (c <= kScreenColumns) {
    const std::uint8_t attr = At(row, c).attr;
    int n = 0;
    while (c <= kScreenColumns && At(row, c).attr == attr) ++c, ++n;
    char run[16];
    std::snprintf(run, sizeof run, "%s%02X*%d", out.empty() ? "" : " ", attr, n);
    out += run;
  }
  return out;
}

}  // namespace console
