// The application's 80 x 25 screen (1-based rows and columns):
//
//   row 1        header line (ShowHeaderLine)
//   rows 2, 24   top and bottom border of the main frame, columns 1-80
//   row 3        column heading of the Browser, columns 2-79
//   rows 4-23    the Browser's 20 rows, columns 2-79
//   row 25       message line (ShowMessageLine)
//
// The main frame uses the frame characters 0xD5 0xB8 0xD4 0xBE 0xCD 0xB3 (code
// page 437: double horizontal, single vertical) in HeaderColour, with no title.
#pragma once

#include "console/screen.h"

namespace app {

inline constexpr int kHeaderRow = 1;
inline constexpr int kFrameTopRow = 2;
inline constexpr int kFrameBottomRow = 24;
inline constexpr int kHeadingRow = 3;
inline constexpr int kFirstListRow = 4;
inline constexpr int kListRows = 20;
inline constexpr int kListFirstColumn = 2;
inline constexpr int kListWidth = 78;
inline constexpr int kMessageRow = 25;
inline constexpr int kScreenWidth = console::kScreenColumns;

inline constexpr console::FrameSet kMainFrame{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};

}  // namespace app
