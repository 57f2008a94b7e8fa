// The screen model: 80 x 25 cells, each a code page 437 character and a PC text
// attribute (foreground bits 0-3, background bits 4-6, blink bit 7), the cursor
// (position and shape) and the current text attribute used for clearing.
//
// Rows and columns count from 1. Writes outside the screen are clipped: the
// cells that fall outside are not written, nothing wraps. The model knows nothing
// of terminals; a renderer shows it, tests read it back.
//
// Cursor shape: a 16-bit value, start scan line in the high byte, end scan line in
// the low byte, as a PC display adapter takes it; bit 0x2000 hides the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

inline constexpr std::uint16_t kCursorHidden = 0x2000;
inline constexpr std::uint16_t kUnderlineShape = 0x0607;
inline constexpr std::uint16_t kHalfBlockShape = 0x0407;
inline constexpr std::uint16_t kFullBlockShape = 0x0007;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The six characters of a frame, in the order top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical. The default is the double-horizontal,
// single-vertical set: 0xD5 0xB8 0xD4 0xBE 0xCD 0xB3.
struct FrameSet {
  std::uint8_t top_left = 0xD5;
  std::uint8_t top_right = 0xB8;
  std::uint8_t bottom_left = 0xD4;
  std::uint8_t bottom_right = 0xBE;
  std::uint8_t horizontal = 0xCD;
  std::uint8_t vertical = 0xB3;
  bool operator==(const FrameSet&) const = default;
};

// The frame of DrawBox style s (1..4); style 0 and unknown styles are blank.
FrameSet BoxStyleFrame(int style);

class Screen {
 public:
  Screen();

  // Text is code page 437 bytes.
  void PutText(std::string_view text, int row, int column, std::uint8_t attr);
  void PutTextDown(std::string_view text, int row, int column, std::uint8_t attr);
  void FillCells(int count, std::uint8_t ch, int row, int column, std::uint8_t attr);
  void FillBox(int row, int column, int rows, int columns, std::uint8_t attr, std::uint8_t ch);
  // The outer cells get the frame of the style in frame_attr, the interior blanks
  // in fill_attr. Style 0: the frame cells are blanks too. Nothing if rows or
  // columns < 2.
  void DrawBox(int row, int column, int rows, int columns, std::uint8_t fill_attr,
               std::uint8_t frame_attr, int style);
  // A frame with the current frame set (or the given one); the interior is left
  // alone. The title is cut to the inner width and centred in the top line.
  void DrawFrame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
                 std::uint8_t title_attr, std::string_view title);
  void DrawFrame(int left, int top, int right, int bottom, std::uint8_t frame_attr,
                 std::uint8_t title_attr, std::string_view title, const FrameSet& frame);
  // Blanks in the current text attribute.
  void ClearBox(int left, int top, int right, int bottom);
  // The whole screen blank in the current text attribute, the cursor top left.
  void ClearScreen();

  // The cursor may be placed off the screen (it is then not shown); the column
  // and row are kept as given, clamped to 0..255.
  void MoveCursor(int column, int row);
  int CursorColumn() const { return cursor_column_; }
  int CursorRow() const { return cursor_row_; }
  std::uint16_t CursorShape() const { return cursor_shape_; }
  void SetCursorShape(std::uint16_t shape);
  bool CursorVisible() const;

  std::uint8_t TextAttr() const { return text_attr_; }
  void SetTextAttr(std::uint8_t attr) { text_attr_ = attr; }
  const FrameSet& CurrentFrameSet() const { return frame_set_; }
  void SetFrameSet(const FrameSet& frame) { frame_set_ = frame; }

  // Reading back. Outside the screen: a blank cell in attribute 0.
  Cell At(int row, int column) const;
  std::string RowText(int row) const;   // 80 code page 437 bytes
  std::string RowAttrs(int row) const;  // 80 attribute bytes
  // The attributes of a row as runs "AA*n", e.g. "1F*10 6B*70": readable in a
  // failed comparison.
  std::string AttrRuns(int row) const;

  // Changes with every write to a cell, the cursor or its shape: a renderer
  // compares it to know whether there is anything to show.
  std::uint64_t Generation() const { return generation_; }

 private:
  void Put(int row, int column, std::uint8_t ch, std::uint8_t attr);

  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  std::uint16_t cursor_shape_ = kUnderlineShape;
  std::uint8_t text_attr_ = 0x07;
  FrameSet frame_set_;
  std::uint64_t generation_ = 0;
};

}  // namespace console
